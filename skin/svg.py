"""A few helpers that write SVG text: the drawings are plain strings built
from the palette, so a picture reads like its description."""


def document(size, body):
    """An SVG document of a square |size| user units wide."""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n%s</svg>\n' % (size, size, size, size,
                                                  body))


def rounded_square(x, y, size, radius, fill):
    return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" ry="%g" '
            'fill="%s"/>\n' % (x, y, size, size, radius, radius, fill))


def circle(cx, cy, r, fill):
    return '<circle cx="%g" cy="%g" r="%g" fill="%s"/>\n' % (cx, cy, r, fill)


def ellipse(cx, cy, rx, ry, rotate, fill):
    return ('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s" '
            'transform="rotate(%g %g %g)"/>\n' % (cx, cy, rx, ry, fill, rotate,
                                                  cx, cy))


def path(d, fill="none", stroke=None, width=None):
    """A path; with |stroke| a line drawing with round caps and joins."""
    text = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        text += (' stroke="%s" stroke-width="%g" stroke-linecap="round" '
                 'stroke-linejoin="round"' % (stroke, width))
    return text + "/>\n"


def group(transform, body):
    return '<g transform="%s">\n%s</g>\n' % (transform, body)
