#!/usr/bin/env python3
"""Writes CAD files that draw for seconds unless the preview bounds its work by what the
rasteriser pays (pixels covered, edges crossing rows, references walked), for timing with
`tessary-bench cad FILE` (the small ones are the drawings of the tests' HostileDrawings).

    python3 bench/cad_hostile_files.py FOLDER [--large]

--large adds drawings of about 80 and 200 MB, for the time their reading takes and how soon
a read of them stops when cancelled.
"""
import math
import os
import sys


def dxf(blocks, entities):
    return ('0\nSECTION\n2\nBLOCKS\n' + blocks + '0\nENDSEC\n' if blocks else '') + \
        '0\nSECTION\n2\nENTITIES\n' + entities + '0\nENDSEC\n0\nEOF\n'


def levels(depth):
    # Each level inserts the next twice; the last holds a line as long as the whole drawing.
    blocks = ''
    for level in range(depth):
        blocks += '0\nBLOCK\n8\n0\n2\nL%d\n70\n0\n10\n0\n20\n0\n' % level
        if level + 1 == depth:
            blocks += '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n%d\n21\n%d\n' % (1 << depth, 1 << depth)
        else:
            step = 1 << (depth - 1 - level)
            blocks += '0\nINSERT\n8\n0\n2\nL%d\n10\n0\n20\n0\n' % (level + 1)
            blocks += '0\nINSERT\n8\n0\n2\nL%d\n10\n%d\n20\n%d\n' % (
                level + 1, step if level % 2 else 0, 0 if level % 2 else step)
        blocks += '0\nENDBLK\n8\n0\n'
    return dxf(blocks, '0\nINSERT\n8\n0\n2\nL0\n10\n0\n20\n0\n')


def star(edges, centre=5000, radius=5000):
    # A closed polygon of Edges edges, each from one side of a circle nearly to the other:
    # every edge crosses most rows of the picture.
    step = edges // 2 - 1
    while math.gcd(edges, step) != 1:
        step -= 1
    return [(int(centre + radius * math.cos(2 * math.pi * (i * step % edges) / edges)),
             int(centre + radius * math.sin(2 * math.pi * (i * step % edges) / edges)))
            for i in range(edges)]


def plot_fill(edges):
    pts = star(edges)
    return 'IN;SP1;PA%d,%d;PM0;PD' % pts[0] + ','.join('%d,%d' % p for p in pts[1:]) + ';PM2;FP;'


def dxf_hatch(edges):
    pts = star(edges)
    loop = ''.join('10\n%d\n20\n%d\n' % p for p in pts)
    return dxf('', '0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n%d\n'
               % edges + loop + '97\n0\n75\n0\n76\n1\n98\n0\n')


def wide_polyline(vertices, width):
    # A zigzag from the bottom of the drawing to its top and back, drawn 60 units wide.
    pts = ''.join('10\n%d\n20\n%d\n' % (i * 3, 0 if i % 2 else 5000) for i in range(vertices))
    return dxf('', '0\nLWPOLYLINE\n8\n0\n90\n%d\n70\n0\n43\n%g\n' % (vertices, width) + pts)


def spline(control):
    # A cubic B-spline whose control points zigzag across the drawing.
    degree = 3
    knots = [0] * (degree + 1) + list(range(1, control - degree)) + [control - degree] * (degree + 1)
    out = ['0\nSPLINE\n8\n0\n70\n8\n71\n%d\n72\n%d\n73\n%d\n74\n0\n' % (degree, len(knots), control)]
    out += ['40\n%d\n' % k for k in knots]
    out += ['10\n%d\n20\n%d\n30\n0\n' % (i % 1000, (i * 7919) % 1000) for i in range(control)]
    return dxf('', ''.join(out))


def many_lines(count):
    # Short lines over a square: a drawing of tens of megabytes that reads for a second.
    out = []
    for i in range(count):
        x, y = (i * 37) % 10000, (i * 101) % 10000
        out.append('0\nLINE\n8\n0\n10\n%d\n20\n%d\n30\n0\n11\n%d\n21\n%d\n31\n0\n' % (x, y, x + 13, y + 7))
    return dxf('', ''.join(out))


def bulged_polyline(vertices):
    # A polyline snaking over a square in rows, every segment an arc (bulge 0.5, 106
    # degrees): countless arcs, each a few pixels or less at a preview's size.
    row = int(math.sqrt(vertices))
    pts = ''.join('10\n%d\n20\n%d\n42\n%s\n' % (
        (i % row if (i // row) % 2 == 0 else row - 1 - i % row) * 20, (i // row) * 20,
        '0.5' if i % 2 else '-0.5') for i in range(vertices))
    return dxf('', '0\nLWPOLYLINE\n8\n0\n90\n%d\n70\n0\n' % vertices + pts)


def beziers(count):
    # Curves of a few hundred plotter units, one instruction each, walking over the sheet.
    out = ['IN;SP1;PU0,0;PD;']
    for i in range(count):
        x, y = (i * 37) % 10000, (i * 101) % 7000
        out.append('BZ%d,%d,%d,%d,%d,%d;' % (x, y + 300, x + 300, y + 300, x + 300, y))
    return ''.join(out)


FILES = {
    'text_array.dxf': dxf('0\nBLOCK\n2\nB\n0\nTEXT\n1\nW\n40\n10\n0\nENDBLK\n',
                          '0\nINSERT\n2\nB\n70\n317\n71\n317\n44\n.1\n45\n.1\n'),
    'line_array.dxf': dxf('0\nBLOCK\n2\nB\n0\nLINE\n11\n99\n21\n99\n0\nENDBLK\n',
                          '0\nINSERT\n2\nB\n70\n2500\n71\n2500\n44\n.01\n45\n.01\n'),
    'nested_blocks.dxf': levels(18),
    'labels.plt': 'IN;SP1;SI5,7.5;' + 'PA9,9;LBW\x03' * 100000 + 'PU0,0;PD10000,7000;',
    'hatch_fills.plt': 'IN;SP1;' + 'FT4,10,45;PA0,0;RA10000,7000;' * 300,
    # Letters a hundredth of a millimetre wide and ten centimetres tall seen through a window
    # of ten plotter units: each letter's outline crosses every row of the picture.
    'tall_letters_30w.plt': 'IN;SP1;SI0.001,10;IW0,0,10,10;PA0,0;LB' + 'W' * 30 + '\x03PA0,0;PD10,10;',
    'tall_letters_60w.plt': 'IN;SP1;SI0.001,10;IW0,0,10,10;PA0,0;LB' + 'W' * 60 + '\x03PA0,0;PD10,10;',
    'fill_2000.plt': plot_fill(2000),
    'fill_10000.plt': plot_fill(10000),
    'fill_100000.plt': plot_fill(100000),
    'fill_400000.plt': plot_fill(400000),
    'hatch_2000.dxf': dxf_hatch(2000),
    'hatch_10000.dxf': dxf_hatch(10000),
    'hatch_100000.dxf': dxf_hatch(100000),
    'hatch_400000.dxf': dxf_hatch(400000),
    'wide_polyline.dxf': wide_polyline(3000, 60),
    # A block with nothing in it, referenced 4470 x 4470 times: nothing to draw, and twenty
    # million references to walk.
    'empty_block_array.dxf': dxf('0\nBLOCK\n2\nE\n0\nENDBLK\n', '0\nINSERT\n2\nE\n70\n4470\n71\n4470\n'),
    'spline_1m.dxf': spline(1000000),
    'bulged_polyline_500k.dxf': bulged_polyline(500000),
    'beziers_500k.plt': beziers(500000),
}

if __name__ == '__main__':
    args = [a for a in sys.argv[1:] if a != '--large']
    if len(args) != 1:
        sys.exit(__doc__)
    os.makedirs(args[0], exist_ok=True)
    files = dict(FILES)
    if '--large' in sys.argv:
        files['lines_80mb.dxf'] = many_lines(1300000)
        files['lines_200mb.dxf'] = many_lines(3900000)
    for name, data in files.items():
        with open(os.path.join(args[0], name), 'wb') as f:
            f.write(data.encode('latin-1'))
        print(name, len(data))
