#!/usr/bin/python3
"""Whether a signed executable is an unsigned build plus an Authenticode signature and
nothing else, wherever and by whatever tool it was signed.

    signed_image.py SIGNED UNSIGNED
    signed_image.py SIGNED --record RECORD
    signed_image.py --is-signed FILE      (exit 0 when FILE has a certificate table)

RECORD is a line of sha256sum's form holding the unsigned build's SHA-256 (ship.sh writes it
beside the build): the signed file, its signature taken away, must have that SHA-256.

Signing changes three things of the image: the header's checksum, the certificate table's
entry in the data directories, and the end of the file, where the signature is appended
(after zero padding to eight bytes). Everything else must be the unsigned build's, byte for
byte. Exits 0 when it is; otherwise prints one line naming the first difference and exits 1.
"""
import array
import hashlib
import re
import struct
import sys

SECURITY_DIRECTORY = 4


def layout(image):
    """Offsets of the checksum and of the certificate table's directory entry."""
    if image[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    return optional + 64, directories + 8 * SECURITY_DIRECTORY


def certificate_table_problem(signed, start, size):
    """Why the certificate table is not one Authenticode signature and its padding: a single
    WIN_CERTIFICATE (revision 2.0, PKCS#7 signed data) whose DER fills it up to at most 7 zero
    bytes; bytes hidden there would pass a signature check, which does not cover them."""
    if size < 8:
        return "its certificate table is too short for one signature"
    length, revision, kind = struct.unpack_from("<IHH", signed, start)
    if (revision, kind) != (0x0200, 2):
        return "its certificate table holds no Authenticode signature (revision 2.0, PKCS#7)"
    if length < 10 or length > size:
        return "its certificate table's entry has a wrong length"
    der = signed[start + 8:start + length]
    if der[0] != 0x30:
        return "its signature is not a DER sequence"
    first = der[1]
    if first < 0x80:
        der_length, header = first, 2
    else:
        count = first & 0x7F
        if count == 0 or count > 4 or len(der) < 2 + count:
            return "its signature is not a DER sequence"
        der_length, header = int.from_bytes(der[2:2 + count], "big"), 2 + count
    end = 8 + header + der_length
    if end > length:
        return "its signature is longer than its certificate table's entry"
    if size - end >= 8 or any(signed[start + end:start + size]):
        return f"its certificate table holds {size - end} bytes beyond its signature"
    return None


def normalized(image, checksum, entry):
    copy = bytearray(image)
    copy[checksum:checksum + 4] = bytes(4)
    copy[entry:entry + 8] = bytes(8)
    return copy


def region(unsigned, offset):
    """Where offset lies: the header, or a section by name."""
    pe = struct.unpack_from("<I", unsigned, 0x3C)[0]
    count = struct.unpack_from("<H", unsigned, pe + 6)[0]
    optional_size = struct.unpack_from("<H", unsigned, pe + 20)[0]
    table = pe + 24 + optional_size
    for i in range(count):
        name, _, _, raw_size, raw_start = struct.unpack_from("<8sIIII", unsigned, table + 40 * i)
        if raw_start <= offset < raw_start + raw_size:
            return f"section {name.rstrip(bytes(1)).decode('ascii', 'replace')}"
    return "the headers"


def compare(signed, unsigned):
    try:
        checksum, entry = layout(signed)
        if layout(unsigned) != (checksum, entry):
            return "its headers are laid out otherwise than the unsigned build's"
    except (ValueError, struct.error) as error:
        return str(error)
    start, size = struct.unpack_from("<II", signed, entry)
    if size == 0:
        return "it is not signed (no certificate table)"
    if start + size != len(signed):
        return f"bytes follow its signature ({len(signed) - start - size} of them)"
    problem = certificate_table_problem(signed, start, size)
    if problem:
        return problem
    length = len(unsigned)
    if start < length or any(signed[length:start]) or start - length >= 8:
        return "its signature does not start right after the unsigned build (with at most 7 zero bytes)"
    a, b = normalized(signed[:length], checksum, entry), normalized(unsigned, checksum, entry)
    if a != b:
        first = next(i for i in range(length) if a[i] != b[i])
        return f"byte {first} ({region(unsigned, first)}) differs from the unsigned build"
    return None


def pe_checksum(image, checksum):
    """The image's PE checksum (the header's field itself counted as zero)."""
    words = array.array("H", bytes(image) + bytes(len(image) % 2))
    if sys.byteorder != "little":
        words.byteswap()
    total = sum(words) - words[checksum // 2] - words[checksum // 2 + 1]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def without_signature(signed):
    """The images the signed file may have been made from: the signature, up to 7 bytes of
    zero padding and the certificate table's entry taken away, the checksum the build's
    (computed, or zero for a build that leaves it so)."""
    checksum, entry = layout(signed)
    start, size = struct.unpack_from("<II", signed, entry)
    if size == 0:
        raise ValueError("it is not signed (no certificate table)")
    if start + size != len(signed):
        raise ValueError(f"bytes follow its signature ({len(signed) - start - size} of them)")
    problem = certificate_table_problem(signed, start, size)
    if problem:
        raise ValueError(problem)
    for padding in range(8):
        if padding and signed[start - padding] != 0:
            break
        image = bytearray(signed[:start - padding])
        image[entry:entry + 8] = bytes(8)
        for value in (pe_checksum(image, checksum), 0):
            struct.pack_into("<I", image, checksum, value)
            yield image


def compare_with_record(signed, digest):
    try:
        for image in without_signature(signed):
            if hashlib.sha256(image).hexdigest() == digest:
                return None
    except (ValueError, struct.error) as error:
        return str(error)
    return "with its signature taken away it is not the unsigned build of the record (another SHA-256)"


def read_record(path):
    with open(path, encoding="ascii", errors="replace") as f:
        match = re.match(r"([0-9a-f]{64}) ", f.readline())
    if not match:
        raise ValueError("not a SHA-256 record (a line of sha256sum's form)")
    return match.group(1)


def is_signed(path):
    with open(path, "rb") as f:
        image = f.read(4096)
    try:
        _, entry = layout(image)
        return struct.unpack_from("<II", image, entry)[1] != 0
    except (ValueError, struct.error):
        return False


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--is-signed":
        return 0 if is_signed(sys.argv[2]) else 1
    if len(sys.argv) == 4 and sys.argv[2] == "--record":
        try:
            digest = read_record(sys.argv[3])
        except (OSError, ValueError) as error:
            print(f"{sys.argv[3]}: {getattr(error, 'strerror', None) or error}")
            return 1
        with open(sys.argv[1], "rb") as f:
            why = compare_with_record(f.read(), digest)
        found = f"the unsigned build of record {digest[:16]}... and an Authenticode signature, nothing else"
    elif len(sys.argv) == 3:
        with open(sys.argv[1], "rb") as f:
            signed = f.read()
        with open(sys.argv[2], "rb") as f:
            why = compare(signed, f.read())
        found = "the unsigned build's image and an Authenticode signature, nothing else"
    else:
        sys.exit("usage: signed_image.py SIGNED UNSIGNED | signed_image.py SIGNED --record RECORD")
    if why:
        print(f"{sys.argv[1]}: {why}")
        return 1
    print(f"{sys.argv[1]}: {found}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
