#!/usr/bin/env python3
"""Checks KDRIVE.EXE's JSON document: usage: drive_json_check.py FILE EXIT_CODE [SECTORS START [MODE]]
With SECTORS, one CD unit D: tested on a disc of that many sectors with random start value
START, by MODE: zones (the default: 16 zones, every sector of them read), scan (the whole disc
read), limited (scanned until the time limit), interrupted (scanned until a Ctrl-C), small (a
disc too small to time); without, no drive at all. Prints each failure; exit status 1 when any."""
import json
import sys

ZONES = 16
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
    return ok


def check_scan(d, sectors, mode):
    """The samples lie side by side over the whole disc; what was read, unreadable and not read
    adds up to it."""
    samples = d['samples']
    expect(d['mode'] == 'scan' and d['zones'] == [] and 0 < len(samples) <= 256, f'{len(samples)} samples')
    expect(samples[0]['first_sector'] == 0 and all(a['first_sector'] + a['sectors'] == b['first_sector']
                                                   for a, b in zip(samples, samples[1:])), 'samples side by side')
    expect(samples[-1]['first_sector'] + samples[-1]['sectors'] == sectors, 'the last sample reaches the end')
    timed = [x for x in samples if x['timing'] == 'timed']
    expect(timed and all(x['kBps'] > 0 for x in timed), 'timed samples have a speed')
    expect(d['sectors_read'] + d['not_read_count'] + d['unreadable_count'] == sectors, 'read, unreadable, not read')
    expect(d['unreadable_count'] == 0, 'unreadable')
    if mode == 'scan':
        expect(d['result'] == 'tested' and d['not_read_count'] == 0 and len(timed) > len(samples) // 2, 'all read')
    else:
        expect(d['not_read_count'] > 0 and samples[-1]['timing'] == 'not read', f'not read {d["not_read_count"]}')
        expect(all(r['in_failed_reads'] is False for r in d['not_read_ranges']), 'not read: not tried')
    if mode == 'limited':
        expect(d['result'] == 'tested' and d['note'] == 'time limit of 1 s reached', f'{d["result"]}: {d["note"]}')
    if mode == 'interrupted':
        expect(d['result'] == 'interrupted' and d['note'] == 'Ctrl-C', f'{d["result"]}: {d["note"]}')


def check_small(d, sectors):
    expect(d['result'] == 'too small to time' and d['sectors_read'] == sectors, f'{d["result"]} {d["sectors_read"]}')
    expect(all(z['timing'] == 'too short to time' and z['kBps'] is None for z in d['zones']), 'no speed')
    expect(d['rotation'] == 'too few zones' and d['access']['state'] == 'disc too small', 'no curve, no access times')


def check_drive(d, sectors, mode):
    expect(d['device'] == 'D:' and d['driver'] == 'CD-ROM extensions 2.23', f'identity {d["device"]} {d["driver"]}')
    expect((d['vendor'], d['model'], d['revision']) == (None, None, None), 'DOS names no vendor, model, revision')
    m = d['medium']
    expect(m['sectors'] == sectors and m['sector_bytes'] == 2048, f'medium {m}')
    if mode == 'small':
        return check_small(d, sectors)
    if mode != 'zones':
        return check_scan(d, sectors, mode)
    expect(d['state'] == 'disc in' and d['result'] == 'tested' and d['note'] is None, f'result {d["result"]}')
    zones = d['zones']
    if not expect(len(zones) == ZONES, f'{len(zones)} zones'):
        return
    starts = [z['first_sector'] for z in zones]
    expect(starts == sorted(starts) and starts[0] <= 1024 and starts[-1] + zones[-1]['sectors'] <= sectors,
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
    expect(0 < a['distance_sectors'] and 4 * a['distance_sectors'] <= sectors, f'access distance {a["distance_sectors"]}')
    for kind, reads in (('random', 100), ('third_stroke', 20), ('full_stroke', 20)):
        s = a[kind]
        expect(s['reads'] == reads and 0 <= s['average_ms'] <= s['worst_ms'], f'access {kind} {s}')
    expect(d['first_access_ms'] is not None, 'first access')
    expect(d['unreadable_count'] == 0 and d['unreadable_ranges'] == [] and d['not_read_count'] == 0, 'unreadable')
    expect(d['sectors_read'] == d['planned_sectors'] == sum(z['sectors'] for z in zones) + ZONES * 1024, 'read')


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
            check_drive(doc['drives'][0], int(sys.argv[3]), sys.argv[5] if len(sys.argv) > 5 else 'zones')
    else:
        expect(doc['drives'] == [], f'drives {doc["drives"]}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
