#!/usr/bin/env python3
"""Draws the program's tool bar strip and button pictures as XPM text files.

The pictures are simple shapes drawn here, so they can be read and changed as text:
    toolbar_93.xpm   six 32 x 32 pictures side by side: New Project, Open Project,
                     Add to Project, Save Project, Options, Upload to TVX
    button_6061.xpm  16 x 16: clear (a cross)
    button_6062.xpm  16 x 16: accept (a tick)
    icon_<n>.xpm     32 x 32 module pictures of the pipeline diagram: 964 quality control,
                     965 biplot, 966 stability, 967 QTL detection, 969 report, 970 analysis,
                     971 export, 987 regression
    picture_923.xpm  the diagram's 400 x 100 header; picture_779.xpm its 40 x 100 continuation,
                     repeated to the right of it
    bitmap_<n>.xpm   16 x 16 item pictures of the project tree: 417 open folder, 522 information
                     sign, 520 check mark, 521 grey stack, 523 globe, 524 globe with check mark
    about_854.xpm    the About box's 150 x 220 picture, a trial field under the sky; the program
                     keeps it as the JPG picture_854.jpg (converted with Qt:
                     QImage("about_854.xpm").save("picture_854.jpg", "JPG", 90))
Run it from this folder: python3 make_pictures.py
"""

PALETTE = {
    ' ': 'None',      # transparent
    'k': '#303030',   # outline
    'w': '#FFFFFF',   # paper
    'y': '#E8B84A',   # folder
    'b': '#3A6EA5',   # disk, arrows
    'g': '#3C8D3C',   # plus, tick
    'r': '#B83A3A',   # cross
    's': '#9AA5B1',   # metal, shadow
    'd': '#1F4E79',   # header, dark band
    'l': '#5B9BD5',   # header, light band
    'o': '#E07B39',   # marks
    'c': '#CFE6F5',   # sky
    'e': '#7FB86A',   # plots, light green
    'f': '#4E8F3A',   # plots, mid green
    'h': '#2F6B2A',   # plots, dark green
    'n': '#A4825A',   # soil
}


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[' '] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, fill, outline='k'):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                self.put(x, y, outline if edge and outline else fill)

    def line(self, x0, y0, x1, y1, colour, thickness=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(thickness):
                for dy in range(thickness):
                    self.put(x + dx, y + dy, colour)

    def paste(self, other, left):
        for y in range(other.height):
            for x in range(other.width):
                self.put(left + x, y, other.pixels[y][x])

    def xpm(self, name):
        used = sorted({c for row in self.pixels for c in row})
        lines = ['/* XPM */', f'static const char* {name}[] = {{',
                 f'"{self.width} {self.height} {len(used)} 1",']
        lines += [f'"{c} c {PALETTE[c]}",' for c in used]
        rows = [f'"{"".join(row)}"' for row in self.pixels]
        lines += [row + ',' for row in rows[:-1]] + [rows[-1], '};']
        return '\n'.join(lines) + '\n'


def page(canvas):
    canvas.rect(7, 3, 24, 28, 'w')
    canvas.line(19, 3, 24, 8, 'k')
    for y in range(3, 8):
        for x in range(20 + (y - 3), 25):
            canvas.put(x, y, ' ')
    canvas.line(19, 3, 19, 8, 'k')
    canvas.line(19, 8, 24, 8, 'k')


def new_project():
    c = Canvas(32, 32)
    page(c)
    return c


def open_project():
    c = Canvas(32, 32)
    c.rect(3, 8, 14, 12, 'y')
    c.rect(3, 11, 28, 26, 'y')
    c.line(8, 16, 28, 16, 'k')
    return c


def add_to_project():
    c = Canvas(32, 32)
    page(c)
    c.rect(12, 14, 19, 15, 'g', outline=None)
    c.rect(15, 11, 16, 18, 'g', outline=None)
    return c


def save_project():
    c = Canvas(32, 32)
    c.rect(4, 4, 27, 27, 'b')
    c.rect(9, 4, 22, 12, 'w')
    c.rect(18, 6, 20, 10, 's', outline=None)
    c.rect(8, 17, 23, 27, 's')
    return c


def options():
    c = Canvas(32, 32)
    c.rect(5, 5, 26, 26, 'w')
    for top in (9, 15, 21):
        c.rect(8, top, 11, top + 3, 'w')
        c.line(14, top + 1, 23, top + 1, 'k')
    c.line(9, 10, 10, 11, 'g')
    c.line(9, 16, 10, 17, 'g')
    return c


def upload():
    c = Canvas(32, 32)
    c.rect(5, 22, 26, 27, 's')
    for row in range(9):
        c.line(16 - row, 4 + row, 16 + row, 4 + row, 'b')
    c.rect(13, 13, 18, 20, 'b', outline=None)
    return c


def cross():
    c = Canvas(16, 16)
    c.line(3, 3, 11, 11, 'r', 2)
    c.line(11, 3, 3, 11, 'r', 2)
    return c


def tick():
    c = Canvas(16, 16)
    c.line(2, 8, 5, 11, 'g', 2)
    c.line(5, 11, 12, 3, 'g', 2)
    return c


def quality_control():
    c = Canvas(32, 32)
    page(c)
    for top in (12, 17, 22):
        c.line(10, top, 20, top, 'k')
    c.line(17, 23, 20, 26, 'g', 2)
    c.line(20, 26, 27, 16, 'g', 2)
    return c


def biplot():
    c = Canvas(32, 32)
    c.line(4, 16, 28, 16, 'k')
    c.line(16, 4, 16, 28, 'k')
    for x, y in ((8, 9), (22, 7), (11, 23), (24, 21), (19, 12)):
        c.rect(x, y, x + 2, y + 2, 'o', outline=None)
    c.line(16, 16, 25, 8, 'b', 2)
    return c


def stability():
    c = Canvas(32, 32)
    c.line(4, 27, 28, 27, 'k')
    for left, height in ((6, 10), (12, 14), (18, 12), (24, 13)):
        c.rect(left, 27 - height, left + 3, 27, 'b')
    c.line(4, 12, 28, 12, 'o', 2)
    return c


def qtl_detection():
    c = Canvas(32, 32)
    c.line(4, 27, 28, 27, 'k')
    points = [(4, 25), (9, 22), (13, 10), (16, 5), (19, 12), (23, 23), (28, 24)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        c.line(x0, y0, x1, y1, 'b', 2)
    c.line(4, 15, 28, 15, 'r')
    return c


def report():
    c = Canvas(32, 32)
    page(c)
    c.rect(10, 11, 20, 17, 'l')
    for top in (20, 23, 26):
        c.line(10, top, 21, top, 'k')
    return c


def analysis():
    c = Canvas(32, 32)
    for row in range(3):
        for column in range(3):
            left, top = 5 + 8 * column, 5 + 8 * row
            c.rect(left, top, left + 6, top + 6, 'g' if (row + column) % 2 else 'w')
    return c


def export():
    c = Canvas(32, 32)
    page(c)
    c.line(12, 18, 27, 18, 'b', 2)
    for row in range(5):
        c.line(27 - row, 14 + row, 27 - row, 22 - row, 'b')
    return c


def regression():
    c = Canvas(32, 32)
    c.line(4, 27, 28, 27, 'k')
    c.line(4, 4, 4, 27, 'k')
    for x, y in ((8, 22), (12, 20), (15, 15), (20, 13), (24, 8)):
        c.rect(x, y, x + 2, y + 2, 'o', outline=None)
    c.line(6, 25, 27, 6, 'b', 2)
    return c


def header_band(width):
    c = Canvas(width, 100)
    c.rect(0, 0, width - 1, 99, 'd', outline=None)
    c.rect(0, 70, width - 1, 99, 'l', outline=None)
    c.rect(0, 96, width - 1, 99, 'w', outline=None)
    return c


def header():
    c = header_band(400)
    # Three modules joined by arrows, the diagram in small.
    for left in (30, 150, 270):
        c.rect(left, 22, left + 30, 52, 'w')
    for left in (64, 184):
        c.line(left, 37, left + 80, 37, 'o', 3)
        for row in range(6):
            c.line(left + 80 - row, 32 + row, left + 80 - row, 42 - row, 'o')
    return c


def about():
    c = Canvas(150, 220)
    c.rect(0, 0, 149, 219, 'c', outline=None)
    c.rect(0, 70, 149, 219, 'n', outline=None)
    # Rows of trial plots, nearer rows taller, in the greens of their genotypes.
    greens = 'efhfehfe'
    top = 76
    for row in range(6):
        height = 10 + 3 * row
        for column in range(5):
            colour = greens[(row * 3 + column) % len(greens)]
            c.rect(4 + column * 29, top, 4 + column * 29 + 25, top + height, colour, outline=None)
        top += height + 5
    # The sun and a band of the program's header colours.
    for y in range(12, 40):
        for x in range(100, 140):
            if (x - 120) ** 2 + (y - 26) ** 2 <= 144:
                c.put(x, y, 'o')
    c.rect(0, 0, 149, 5, 'd', outline=None)
    c.rect(0, 6, 149, 8, 'l', outline=None)
    return c


def open_folder():
    c = Canvas(16, 16)
    c.rect(1, 3, 6, 5, 'y')
    c.rect(1, 5, 13, 13, 'y')
    # The open lid, drawn in front of the folder.
    for row in range(5):
        c.line(3 + row // 2, 8 + row, 15 - row // 2, 8 + row, 'y')
    c.line(3, 8, 15, 8, 'k')
    c.line(15, 8, 13, 13, 'k')
    return c


def disc(c, cx, cy, radius, fill, outline):
    for y in range(16):
        for x in range(16):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= radius ** 2:
                c.put(x, y, outline if d > (radius - 1) ** 2 else fill)


def information():
    c = Canvas(16, 16)
    disc(c, 7.5, 7.5, 7, 'l', 'b')
    c.rect(7, 3, 8, 4, 'w', outline=None)
    c.rect(7, 6, 8, 12, 'w', outline=None)
    c.line(6, 12, 9, 12, 'w')
    return c


def check_mark():
    c = Canvas(16, 16)
    c.line(1, 8, 5, 12, 'g', 3)
    c.line(5, 12, 13, 2, 'g', 3)
    return c


def grey_stack():
    c = Canvas(16, 16)
    for top in (10, 6, 2):
        c.rect(2 + (10 - top) // 2, top, 11 + (10 - top) // 2, top + 4, 's')
    return c


def globe():
    c = Canvas(16, 16)
    disc(c, 7.5, 7.5, 7, 'c', 'b')
    # Land and the lines of latitude and longitude.
    for x, y in ((4, 4), (5, 4), (4, 5), (5, 5), (6, 5), (9, 9), (10, 9), (9, 10), (10, 10), (11, 10), (4, 10)):
        c.put(x, y, 'f')
    c.line(1, 7, 14, 7, 'b')
    c.line(7, 1, 7, 14, 'b')
    return c


def globe_with_check():
    c = globe()
    c.line(6, 11, 8, 13, 'g', 2)
    c.line(8, 13, 14, 6, 'g', 2)
    return c


TREE_PICTURES = {
    417: open_folder, 522: information, 520: check_mark, 521: grey_stack, 523: globe, 524: globe_with_check,
}


DIAGRAM_ICONS = {
    964: quality_control, 965: biplot, 966: stability, 967: qtl_detection,
    969: report, 970: analysis, 971: export, 987: regression,
}


def main():
    strip = Canvas(32 * 6, 32)
    for index, draw in enumerate([new_project, open_project, add_to_project, save_project, options, upload]):
        strip.paste(draw(), 32 * index)
    with open('toolbar_93.xpm', 'w') as out:
        out.write(strip.xpm('toolbar_93'))
    with open('button_6061.xpm', 'w') as out:
        out.write(cross().xpm('button_6061'))
    with open('button_6062.xpm', 'w') as out:
        out.write(tick().xpm('button_6062'))
    for number, draw in DIAGRAM_ICONS.items():
        with open(f'icon_{number}.xpm', 'w') as out:
            out.write(draw().xpm(f'icon_{number}'))
    for number, draw in TREE_PICTURES.items():
        with open(f'bitmap_{number}.xpm', 'w') as out:
            out.write(draw().xpm(f'bitmap_{number}'))
    with open('picture_923.xpm', 'w') as out:
        out.write(header().xpm('picture_923'))
    with open('picture_779.xpm', 'w') as out:
        out.write(header_band(40).xpm('picture_779'))
    with open('about_854.xpm', 'w') as out:
        out.write(about().xpm('about_854'))


if __name__ == '__main__':
    main()
