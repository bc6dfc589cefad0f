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


def picture(width, height, body):
    """An SVG document of |width| x |height| pixels, one unit a pixel."""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n%s</svg>\n' % (width, height, width, height,
                                                  body))


def rect(x, y, width, height, radius, fill, stroke=None, stroke_width=1):
    """A rectangle; with |stroke| a border |stroke_width| wide drawn inside
    the outline (the rectangle is inset by half the width)."""
    if stroke:
        half = stroke_width / 2.0
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" ry="%g" '
                'fill="%s" stroke="%s" stroke-width="%g"/>\n' %
                (x + half, y + half, width - stroke_width,
                 height - stroke_width, max(radius - half, 0),
                 max(radius - half, 0), fill, stroke, stroke_width))
    return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" ry="%g" '
            'fill="%s"/>\n' % (x, y, width, height, radius, radius, fill))


def ring(cx, cy, r, stroke, width, fill="none"):
    """A circle outline whose stroke lies inside radius |r|."""
    return ('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" '
            'stroke-width="%g"/>\n' % (cx, cy, r - width / 2.0, fill, stroke,
                                       width))


def line(d, stroke, width):
    """A line drawing: round caps and joins, no fill."""
    return path(d, stroke=stroke, width=width)
