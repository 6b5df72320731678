"""korvo-drive's identity against what sg3_utils, wodim and libcdio's cd-info printed for the
same drive in the same guest (peers.sh): serial number, designator, profiles, the capabilities
page's bits and speeds, the loading mechanism, the table of contents."""
import re

# The capabilities page (MMC, mode page 2Ah) as sg_modes dumps it: byte, bit, korvo-drive's key.
PAGE_BITS = [
    (2, 0x01, 'reads_cd_r'), (2, 0x02, 'reads_cd_rw'), (2, 0x08, 'reads_dvd_rom'), (2, 0x10, 'reads_dvd_r'),
    (2, 0x20, 'reads_dvd_ram'), (4, 0x01, 'plays_audio'), (4, 0x10, 'mode_2_form_1'), (4, 0x20, 'mode_2_form_2'),
    (4, 0x40, 'multisession'), (5, 0x01, 'digital_audio'), (5, 0x02, 'accurate_audio_stream'),
    (5, 0x04, 'rw_subchannels'), (5, 0x10, 'c2_pointers'), (5, 0x20, 'isrc'), (5, 0x40, 'catalog_number'),
    (6, 0x01, 'locks'), (6, 0x02, 'locked'), (6, 0x08, 'ejects'),
]
MECHANISMS = {0: 'caddy', 1: 'tray', 2: 'pop-up', 4: 'changer', 5: 'magazine changer'}
# wodim -prcap's "Does (not) ..." lines.
WODIM = {
    'read CD-R media': 'reads_cd_r', 'read CD-RW media': 'reads_cd_rw', 'read DVD-ROM media': 'reads_dvd_rom',
    'read DVD-R media': 'reads_dvd_r', 'read DVD-RAM media': 'reads_dvd_ram',
    'read Mode 2 Form 1 blocks': 'mode_2_form_1', 'read Mode 2 Form 2 blocks': 'mode_2_form_2',
    'read digital audio blocks': 'digital_audio',
    'restart non-streamed digital audio reads accurately': 'accurate_audio_stream',
    'read multi-session CDs': 'multisession', 'read R-W subcode information': 'rw_subchannels',
    'return CD media catalog number': 'catalog_number', 'return CD ISRC information': 'isrc',
    'support C2 error pointers': 'c2_pointers', 'play audio CDs': 'plays_audio',
    'support ejection of CD via START/STOP command': 'ejects',
    'allow media to be locked in the drive via PREVENT/ALLOW command': 'locks',
}
DESIGNATOR_TYPES = {'vendor specific': 0, 'T10 vendor identification': 1, 'EUI-64 based': 2, 'NAA': 3,
                    'SCSI name string': 8}


def sections(text):
    """The output of each tool of peers.sh, by its name."""
    parts = {}
    name = None
    for line in text.splitlines():
        if line.startswith('== '):
            name = line[3:]
            parts[name] = []
        elif name:
            parts[name].append(line)
    return parts


def page_bytes(lines):
    """The bytes of page 2Ah from sg_modes' dump, or None when it printed none."""
    dump = []
    inside = False
    for line in lines:
        if line.startswith('>> MM capabilities'):
            inside = True
        elif inside and re.match(r'^ [0-9a-f]{2} ', line):
            dump += [int(b, 16) for b in line.split()[1:]]
    return dump or None


def check_page(c, name, drive, page):
    caps = drive['capabilities']
    for byte, mask, key in PAGE_BITS:
        c.expect(caps[key] == bool(page[byte] & mask), f'{name}: {key} {caps[key]}, sg_modes byte {byte} {page[byte]:#04x}')
    c.expect(drive['loading_mechanism'] == MECHANISMS.get(page[6] >> 5), f'{name}: loading {drive["loading_mechanism"]}')
    speeds = (page[8] << 8 | page[9], page[12] << 8 | page[13], page[14] << 8 | page[15])
    c.expect((drive['max_read_speed_kBps'], drive['buffer_KiB'], drive['current_read_speed_kBps']) == speeds,
             f'{name}: speeds and buffer {drive["max_read_speed_kBps"]} {drive["buffer_KiB"]} '
             f'{drive["current_read_speed_kBps"]}, sg_modes {speeds}')


def check_wodim(c, name, drive, lines):
    """wodim prints the page only for a drive it takes for an MMC one (QEMU's SCSI drive)."""
    said = {}
    for line in lines:
        m = re.match(r'^\s+Does (not )?(.*)$', line)
        if m and m.group(2) in WODIM:
            said[WODIM[m.group(2)]] = m.group(1) is None
        m = re.match(r'^\s+Is (not )?currently in a media-locked state', line)
        if m:
            said['locked'] = m.group(1) is None
        m = re.match(r'^\s+Loading mechanism type: (.*)$', line)
        if m:
            c.expect(drive['loading_mechanism'] == m.group(1), f'{name}: loading, wodim {m.group(1)}')
        for label, key in (('Maximum read  speed', 'max_read_speed_kBps'), ('Current read  speed', 'current_read_speed_kBps'),
                           ('Buffer size in KB', 'buffer_KiB')):
            m = re.match(rf'^\s+{label}:\s+(\d+)', line)
            if m:
                c.expect(drive[key] == int(m.group(1)), f'{name}: {key} {drive[key]}, wodim {m.group(1)}')
    if not said:
        return False
    c.expect(len(said) == len(WODIM) + 1, f'{name}: wodim named {len(said)} abilities')
    for key, value in said.items():
        c.expect(drive['capabilities'][key] == value, f'{name}: {key} {drive["capabilities"][key]}, wodim {value}')
    return True


def check_vpd(c, name, drive, parts):
    serial = [l.split(':', 1)[1].strip() for l in parts['sg_vpd sn'] if 'Unit serial number:' in l]
    c.expect(drive['serial_number'] == (serial[0] if serial else None),
             f'{name}: serial {drive["serial_number"]}, sg_vpd {serial}')
    di = parts['sg_vpd di']
    first = next((i for i, l in enumerate(di) if 'designator type:' in l), None)
    if first is None:
        c.expect(drive['designator'] is None, f'{name}: designator {drive["designator"]}, sg_vpd none')
        return
    kind = re.search(r'designator type: ([^,\[]+?)\s*(\[0x[0-9a-f]+\])?,', di[first]).group(1)
    d = drive['designator'] or {}
    c.expect(d.get('type') == DESIGNATOR_TYPES.get(kind), f'{name}: designator type {d}, sg_vpd {kind}')
    value = di[first + 1].split(':', 1)[1].strip()
    c.expect(d.get('value') == value, f'{name}: designator {d}, sg_vpd {value}')


def check_profiles(c, name, drive, lines):
    listed = [m.group(1) for m in (re.match(r'^\s+profile: (.*?) , currentP=', l) for l in lines) if m]
    ours = [p['name'] for p in drive['profiles'] or []]
    c.expect(ours == listed, f'{name}: profiles {ours}, sg_get_config {listed}')
    current = [l.split(':', 1)[1].strip() for l in lines if l.startswith('Current profile:')]
    if drive['medium'] is not None and current:
        c.expect(drive['medium']['name'] == current[0], f'{name}: profile {drive["medium"]["name"]}, sg_get_config {current}')


def check_toc(c, name, drive, lines):
    """cd-info's track list: number, MSF, LSN, kind; track 170 is the lead-out."""
    rows = [m.groups() for m in (re.match(r'^\s*(\d+): \S+\s+(\d+) (data|audio|leadout)', l) for l in lines) if m]
    toc = drive['toc']
    if not rows:
        c.expect(toc is None, f'{name}: a table of contents that cd-info did not find: {toc}')
        return
    if not c.expect(toc is not None, f'{name}: no table of contents, cd-info {rows}'):
        return
    tracks = [(str(t['number']), str(t['start_sector']), t['kind']) for t in toc['tracks']]
    want = [(n, str(int(lsn)), kind) for n, lsn, kind in rows if kind != 'leadout']
    c.expect(tracks == want, f'{name}: tracks {tracks}, cd-info {want}')
    lead_out = [int(lsn) for n, lsn, kind in rows if kind == 'leadout']
    c.expect([toc['lead_out']] == lead_out, f'{name}: lead-out {toc["lead_out"]}, cd-info {lead_out}')
    last = [int(l.split(':')[1]) for l in lines if l.startswith('Last CD Session LSN:')]
    first_of_last = [t['start_sector'] for t in toc['tracks'] if t['number'] == toc['last_session_first_track']]
    c.expect(first_of_last == last, f'{name}: the last session starts at {first_of_last}, cd-info {last}')


def check_peers(c, out, doc, name, wodim_drives):
    """Every drive of doc against peers-srN.txt in out; wodim_drives: how many must have had
    wodim's page (0 on IDE, where wodim takes QEMU's drive for no MMC one)."""
    with_wodim = 0
    for drive in doc['drives']:
        dev = drive['device'].split('/')[-1]
        label = f'{name} {dev}'
        try:
            parts = sections(open(f'{out}/peers-{dev}.txt', encoding='utf-8', errors='replace').read())
        except OSError as e:
            c.expect(False, f'{label}: no output of the peers: {e}')
            continue
        inq = {k: v.strip() for k, v in (l.split(':', 1) for l in parts['sg_inq'] if ' identification:' in l or 'revision level:' in l)}
        c.expect(drive['revision'] == inq.get(' Product revision level'), f'{label}: revision, sg_inq {inq}')
        check_vpd(c, label, drive, parts)
        check_profiles(c, label, drive, parts['sg_get_config'])
        page = page_bytes(parts['sg_modes'])
        if c.expect(page is not None, f'{label}: sg_modes gave no page 2Ah'):
            check_page(c, label, drive, page)
        with_wodim += check_wodim(c, label, drive, parts['wodim'])
        check_toc(c, label, drive, parts['cd-info'])
    c.expect(with_wodim == wodim_drives, f'{name}: wodim showed the page of {with_wodim} drives')
