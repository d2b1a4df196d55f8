#!/usr/bin/env python3
"""Draws the program's tool bar strip and button pictures as XPM text files.

The pictures are simple shapes drawn here, so they can be read and changed as text:
    toolbar_93.xpm   six 32 x 32 pictures side by side: New Project, Open Project,
                     Add to Project, Save Project, Options, Upload to TVX
    button_6061.xpm  16 x 16: clear (a cross)
    button_6062.xpm  16 x 16: accept (a tick)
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


if __name__ == '__main__':
    main()
