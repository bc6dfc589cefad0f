// Linked by the test binaries that show real web pages. The toolkit and the
// engine stay started for the whole process (GTK cannot be torn down): their
// state, and what the loader keeps for the modules they bring, is left at
// exit on purpose. LeakSanitizer's tracer faults reading the thread-local
// storage of the toolkit's threads, so it leaves that out in these binaries;
// what other libraries keep only there (OpenSSL's per-thread state) is then
// passed over too.

extern "C" const char* __lsan_default_options() {
  return "use_tls=0";
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:dl_open_worker\n"
         "leak:_dl_resize_dtv\n"
         "leak:add_to_global_resize\n"
         "leak:_dlerror_run\n"
         "leak:libcrypto.so\n";
}
