#!/usr/bin/env python3
"""korvo-drive's JSON document, checked one way wherever it was written: the guest drive test
(testing/guest/drive/check.py) imports these checks, the DOSBox drive test runs this file.
  drive_json.py --dos FILE EXIT_CODE [SECTORS START]
checks KDRIVE.EXE's document: with SECTORS, one CD unit D: tested whole on a disc of that many
sectors with random start value START; without, no drive at all. Prints each failure; exit
status 1 when any."""
import json
import re
import sys

ZONES = 16
ROTATIONS = ('CLV', 'CAV', 'P-CAV', 'unclear')


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def load(self, path, name):
        try:
            with open(path, encoding='utf-8') as f:
                return json.load(f)
        except (OSError, ValueError) as e:
            self.expect(False, f'{name} is no JSON document: {e}')
            return None


def check_common(c, doc, name, exit_code, kernel):
    """The document's head: the program, its version, the system it ran on, its exit code."""
    c.expect(doc['program'] == 'korvo-drive', f'{name}: program {doc["program"]}')
    c.expect(re.fullmatch(r'\d+\.\d\d', doc['version']) is not None, f'{name}: version {doc["version"]}')
    c.expect(doc['kernel'].startswith(kernel), f'{name}: kernel {doc["kernel"]}')
    c.expect(doc['exit_code'] == exit_code, f'{name}: exit_code {doc["exit_code"]}')


def check_tested(c, drive, name, sectors, first_zone_below):
    """A drive tested whole, nothing unreadable: its medium, every zone's figures and how they
    agree with each other, the curve and the access times."""
    c.expect(drive['state'] == 'disc in' and drive['result'] == 'tested' and drive['note'] is None,
             f'{name}: result {drive["result"]}: {drive["note"]}')
    m = drive['medium']
    c.expect(m['sectors'] == sectors and m['sector_bytes'] == 2048, f'{name}: capacity {m}')
    c.expect(drive['first_access_ms'] is not None and drive['first_access_ms'] > 0, f'{name}: first access')
    zones = drive['zones']
    if not c.expect(len(zones) == ZONES, f'{name}: {len(zones)} zones'):
        return
    starts = [z['first_sector'] for z in zones]
    c.expect(starts == sorted(starts) and starts[0] < first_zone_below and starts[-1] + zones[-1]['sectors'] <= sectors,
             f'{name}: zones from the first sector to the last: {starts}')
    one_x = m['one_x_bytes_per_second']
    for i, z in enumerate(zones):
        c.expect(z['measured'] and z['unreadable'] == 0 and z['sectors'] > 0 and z['sectors'] % 32 == 0 and z['kBps'] > 0,
                 f'{name}: zone {i + 1}: {z}')
        if c.expect(z['microseconds'] > 0, f'{name}: zone {i + 1} took no time'):
            kbps = z['sectors'] * 2048 * 1000 / z['microseconds']
            c.expect(abs(z['kBps'] - kbps) <= 1, f'{name}: zone {i + 1}: {z["kBps"]} kB/s, its span and time give {kbps:.0f}')
        if one_x:
            c.expect(abs(z['times_1x'] - z['kBps'] * 1000 / one_x) < 0.01, f'{name}: zone {i + 1} times 1x')
    c.expect(len(drive['sparkline']) == ZONES, f'{name}: sparkline')
    check_rotation(c, drive, name)
    a = drive['access']
    c.expect(0 < a['distance_sectors'] <= sectors // 32, f'{name}: access distance {a["distance_sectors"]}')
    for kind, reads in (('random', 100), ('third_stroke', 20), ('full_stroke', 20)):
        s = a[kind]
        c.expect(s['reads'] == reads and 0 < s['average_ms'] <= s['worst_ms'], f'{name}: access {kind} {s}')
    c.expect(drive['unreadable_count'] == 0 and drive['unreadable_sectors'] == [], f'{name}: unreadable')


def check_rotation(c, drive, name):
    """The word follows the figures: a capped drive under a loaded host can read one end slower."""
    ratio = drive.get('outer_to_inner', 0)
    if 0.85 <= ratio <= 1.15:
        c.expect(drive['rotation'] == 'CLV', f'{name}: outer/inner {ratio} is CLV')
    else:
        c.expect(drive['rotation'] in ROTATIONS[1:], f'{name}: outer/inner {ratio} is no CLV')


def check_dos(c, doc, exit_code, sectors=None, start=None):
    """KDRIVE.EXE's document: DOS names the drive by its letter and the extensions' version."""
    check_common(c, doc, 'KDRIVE', exit_code, 'DOS ')
    c.expect(doc['zone_bytes'] == 8 * 1024 * 1024, f'zone_bytes {doc["zone_bytes"]}')
    if sectors is None:
        c.expect(doc['drives'] == [], f'drives {doc["drives"]}')
        return
    c.expect(doc['random_start_value'] == start, f'random_start_value {doc["random_start_value"]}')
    if not c.expect(len(doc['drives']) == 1, f'{len(doc["drives"])} drives'):
        return
    d = doc['drives'][0]
    c.expect(d['device'] == 'D:' and d['driver'] == 'CD-ROM extensions 2.23', f'identity {d["device"]} {d["driver"]}')
    c.expect((d['vendor'], d['model'], d['revision']) == (None, None, None), 'DOS names no vendor, model, revision')
    check_tested(c, d, 'D:', sectors, 1024)
    # What DOSBox's extensions answer: the device status word, the audio disc and track info.
    known = {k: v for k, v in d['capabilities'].items() if v is not None}
    c.expect(known == {'raw_sectors': True, 'red_book_addresses': True, 'plays_audio': True, 'rw_subchannels': False,
                       'audio_channel_control': False, 'locked': True}, f'capabilities {known}')
    c.expect(d['toc'] == {'first_track': 1, 'last_track': 1, 'sessions': None, 'last_session_first_track': None,
                          'lead_out': sectors, 'tracks': [{'number': 1, 'kind': 'data', 'control': 4, 'start_sector': 0}]},
             f'toc {d["toc"]}')
    c.expect((d['serial_number'], d['designator'], d['profiles'], d['loading_mechanism']) == (None, None, None, None),
             'DOS names no serial number, designator, profiles or loading mechanism')


def main(argv):
    if len(argv) not in (4, 6) or argv[1] != '--dos':
        print(__doc__)
        return 2
    c = Checker()
    doc = c.load(argv[2], argv[2])
    if doc is not None:
        rest = [int(a) for a in argv[4:]]
        check_dos(c, doc, int(argv[3]), *rest)
    for f in c.failures:
        print(f)
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
