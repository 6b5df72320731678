#!/usr/bin/env python3
"""The maps boot's discs and the maps read back (run.sh, check.py).
A disc whose every sector says its own number, so that a sector written at the wrong place or
left out shows; maps in GNU ddrescue's mapfile format read into sector ranges.
    disc_maps.py disc PATH SECTORS MARK         writes the disc (MARK: a letter, one a disc)
    disc_maps.py zeroed PATH SECTOR...          the sha256 of PATH with those sectors zeroed
    disc_maps.py half PATH SECTORS              a map, by ddrescuelog, whose first half is read"""
import hashlib
import subprocess
import sys

SECTOR = 2048
STATUSES = '+?*/-'


def sector(lba, mark='A'):
    return (f'{mark}{lba:07d}' * (SECTOR // 8)).encode()


def write_disc(path, sectors, mark='A'):
    with open(path, 'wb') as f:
        for lba in range(sectors):
            f.write(sector(lba, mark))


def zeroed_hash(path, bad):
    h = hashlib.sha256()
    zero = bytes(SECTOR)
    with open(path, 'rb') as f:
        lba = 0
        while True:
            block = f.read(SECTOR)
            if not block:
                break
            h.update(zero if lba in bad else block)
            lba += 1
    return h.hexdigest()


class MapError(Exception):
    pass


def parse(text):
    """A mapfile's (status line, blocks): blocks are (first sector, sectors, status), in order.
    Raises MapError where the text breaks the format or a block is not whole sectors."""
    lines = [l.split() for l in text.splitlines() if l.strip() and not l.lstrip().startswith('#')]
    if not lines:
        raise MapError('no status line')
    status, blocks = lines[0], []
    if len(status) not in (2, 3) or not status[0].startswith('0x'):
        raise MapError(f'status line {status}')
    at = 0
    for words in lines[1:]:
        if len(words) != 3 or words[2] not in STATUSES or not all(w.startswith('0x') for w in words[:2]):
            raise MapError(f'line {words}')
        pos, size = int(words[0], 16), int(words[1], 16)
        if pos != at or size <= 0:
            raise MapError(f'block at {pos:#x}, the last ended at {at:#x}')
        if pos % SECTOR or size % SECTOR:
            raise MapError(f'block {words} is not whole sectors')
        blocks.append((pos // SECTOR, size // SECTOR, words[2]))
        at = pos + size
    return status, blocks


def sectors_of(blocks, status):
    out = set()
    for first, n, s in blocks:
        if s == status:
            out.update(range(first, first + n))
    return out


def counts(blocks):
    c = {s: 0 for s in STATUSES}
    for _, n, s in blocks:
        c[s] += n
    return c


def half_map(path, sectors):
    """What ddrescue's own tool writes of a disc whose first half is rescued, the rest untried."""
    listed = ''.join(f'{n}\n' for n in range(sectors // 2))
    subprocess.run(['ddrescuelog', '-b2048', '-s', str(sectors * SECTOR), '-c+?', path], input=listed.encode(),
                   check=True, stdout=subprocess.DEVNULL)


if __name__ == '__main__':
    what = sys.argv[1]
    if what == 'disc':
        write_disc(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif what == 'zeroed':
        print(zeroed_hash(sys.argv[2], {int(n) for n in sys.argv[3:]}))
    elif what == 'half':
        half_map(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(f'disc_maps.py: no such command: {what}')
