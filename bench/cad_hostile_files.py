#!/usr/bin/env python3
"""Writes small CAD files that draw for seconds unless the preview bounds its work by the
pixels it covers, for timing with `tessary-bench cad FILE` (the same drawings as the tests'
HostileDrawings).

    python3 bench/cad_hostile_files.py FOLDER
"""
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


FILES = {
    'text_array.dxf': dxf('0\nBLOCK\n2\nB\n0\nTEXT\n1\nW\n40\n10\n0\nENDBLK\n',
                          '0\nINSERT\n2\nB\n70\n317\n71\n317\n44\n.1\n45\n.1\n'),
    'line_array.dxf': dxf('0\nBLOCK\n2\nB\n0\nLINE\n11\n99\n21\n99\n0\nENDBLK\n',
                          '0\nINSERT\n2\nB\n70\n2500\n71\n2500\n44\n.01\n45\n.01\n'),
    'nested_blocks.dxf': levels(18),
    'labels.plt': 'IN;SP1;SI5,7.5;' + 'PA9,9;LBW\x03' * 100000 + 'PU0,0;PD10000,7000;',
    'hatch_fills.plt': 'IN;SP1;' + 'FT4,10,45;PA0,0;RA10000,7000;' * 300,
}

if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(sys.argv[1], name), 'wb') as f:
            f.write(data.encode('latin-1'))
        print(name, len(data))
