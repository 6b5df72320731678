#!/usr/bin/env python3
"""Checks KDRIVE.EXE's JSON document: usage: drive_json_check.py FILE EXIT_CODE [SECTORS START]
With SECTORS, one CD unit D: tested whole on a disc of that many sectors with random start
value START; without, no drive at all. Prints each failure; exit status 1 when any."""
import json
import sys

ZONES = 16
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
    return ok


def check_drive(d, sectors):
    expect(d['device'] == 'D:' and d['driver'] == 'CD-ROM extensions 2.23', f'identity {d["device"]} {d["driver"]}')
    expect((d['vendor'], d['model'], d['revision']) == (None, None, None), 'DOS names no vendor, model, revision')
    expect(d['state'] == 'disc in' and d['result'] == 'tested' and d['note'] is None, f'result {d["result"]}')
    m = d['medium']
    expect(m['sectors'] == sectors and m['sector_bytes'] == 2048, f'medium {m}')
    zones = d['zones']
    if not expect(len(zones) == ZONES, f'{len(zones)} zones'):
        return
    starts = [z['first_sector'] for z in zones]
    expect(starts == sorted(starts) and starts[0] < 1024 and starts[-1] + zones[-1]['sectors'] <= sectors,
           f'zones from the first sector to the last: {starts}')
    for i, z in enumerate(zones):
        expect(z['measured'] and z['unreadable'] == 0 and z['sectors'] > 0 and z['sectors'] % 32 == 0,
               f'zone {i + 1}: {z}')
        if z['microseconds'] > 0:
            kbps = z['sectors'] * 2048 * 1000 / z['microseconds']
            expect(abs(z['kBps'] - kbps) <= 1, f'zone {i + 1}: {z["kBps"]} kB/s, its span and time give {kbps:.0f}')
        else:
            expect(False, f'zone {i + 1} took no time')
    expect(len(d['sparkline']) == ZONES, 'sparkline')
    expect(d['rotation'] in ('CLV', 'CAV', 'P-CAV', 'unclear'), f'rotation {d["rotation"]}')
    a = d['access']
    expect(0 < a['distance_sectors'] <= sectors // 32, f'access distance {a["distance_sectors"]}')
    for kind, reads in (('random', 100), ('third_stroke', 20), ('full_stroke', 20)):
        s = a[kind]
        expect(s['reads'] == reads and 0 <= s['average_ms'] <= s['worst_ms'], f'access {kind} {s}')
    expect(d['first_access_ms'] is not None, 'first access')
    expect(d['unreadable_count'] == 0 and d['unreadable_sectors'] == [], 'unreadable')
    # What DOSBox's extensions answer: the device status word, the audio disc and track info.
    known = {k: v for k, v in d['capabilities'].items() if v is not None}
    expect(known == {'raw_sectors': True, 'red_book_addresses': True, 'plays_audio': True, 'rw_subchannels': False,
                     'audio_channel_control': False, 'locked': True}, f'capabilities {known}')
    expect(d['toc'] == {'first_track': 1, 'last_track': 1, 'sessions': None, 'last_session_first_track': None,
                        'lead_out': sectors, 'tracks': [{'number': 1, 'kind': 'data', 'control': 4, 'start_sector': 0}]},
           f'toc {d["toc"]}')
    expect((d['serial_number'], d['designator'], d['profiles'], d['loading_mechanism']) == (None, None, None, None),
           'DOS names no serial number, designator, profiles or loading mechanism')


def main():
    path, exit_code = sys.argv[1], int(sys.argv[2])
    try:
        with open(path, encoding='utf-8') as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        print(f'{path} is no JSON document: {e}')
        return 1
    expect(doc['program'] == 'korvo-drive' and doc['kernel'].startswith('DOS '), f'program {doc["program"]} {doc["kernel"]}')
    expect(doc['exit_code'] == exit_code, f'exit_code {doc["exit_code"]}')
    expect(doc['zone_bytes'] == 8 * 1024 * 1024, f'zone_bytes {doc["zone_bytes"]}')
    if len(sys.argv) > 3:
        expect(doc['random_start_value'] == int(sys.argv[4]), f'random_start_value {doc["random_start_value"]}')
        if expect(len(doc['drives']) == 1, f'{len(doc["drives"])} drives'):
            check_drive(doc['drives'][0], int(sys.argv[3]))
    else:
        expect(doc['drives'] == [], f'drives {doc["drives"]}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
