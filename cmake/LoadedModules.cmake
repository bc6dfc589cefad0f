# The modules the program loads by file name at run time, by target name
# (each target's file is "<name>.so", what LoadLibraryW("<name>.dll") finds
# beside the program). Nothing links them, so a build that forgot one still
# starts and only fails later, song by song or page by page: the program
# depends on every one of them, and scripts/check_modules.py holds this list
# against the program's build graph and against the names the sources load.
set(QIRVO_LOADED_MODULES
    kestrel            # the player core
    kestrel_matroska   # the core's Matroska reader
    quartz             # the system filters
    decoder            # the outside codec module
    webbrowser         # the web browser control
)

# Modules the sources look for and do without, which nothing here builds:
# the desktop's own (this system has none of them) and the outside video
# decoder.
set(QIRVO_ABSENT_MODULES
    user32 kernel32 shell32 dwmapi msftedit
    MPCVideoDec
)
