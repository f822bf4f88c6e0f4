#!/usr/bin/python3
"""Judges the program's security descriptors with Samba's implementation of the Windows
access check, an evaluation that owes nothing to the program's own reading of a DACL.

Runs print_descriptors (its path is the argument) and reads its lines:
  object NAME ELEVATED SDDL          what the program gives to what it makes
  case WHAT SDDL STANDARD ELEVATED   the program's judgements of a cache folder
  end OBJECTS CASES                  how many of each it printed
and checks (1) what each object lets its owner, another standard user, the running user and
an administrator do, against what that object is for, and (2) that each judgement agrees with
what the access check grants: trusted only when no one but administrators may change the
folder or what is made inside it (and, in an elevated run, Administrators own it); made safe
in place only when no one but the running user and administrators could ever have opened it
with the right to change its DACL or owner, and the running user may change the DACL. Prints
one line per failed check and exits 1 when there is any.

Samba 4.17's SDDL parser reads FA as 0x1ff, so FA is given as 0x1f01ff; its token keeps its
SIDs only when num_sids is set with them; it has no text for a null DACL, which is made by hand.
"""
import subprocess
import sys

from samba import security
from samba.dcerpc import security as dcerpc

USER = "S-1-5-21-1-2-3-1001"
OTHER = "S-1-5-21-1-2-3-1002"
MAKER = "S-1-5-21-1-2-3-1003"  # a third user, who makes a folder inside
ADMIN = "S-1-5-21-1-2-3-500"
SY, BA, TI = "S-1-5-18", "S-1-5-32-544", \
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
GROUPS = ["S-1-1-0", "S-1-5-32-545", "S-1-5-11"]  # Everyone, Users, Authenticated Users
ADMINISTRATIVE = {SY, BA, TI, "BA", "SY"}

# Rights, as Windows numbers them.
READ = 0x1200a9
ADD_FILE, ADD_SUBFOLDER, WRITE_EA, DELETE_CHILD = 0x2, 0x4, 0x10, 0x40
WRITE_ATTRIBUTES, DELETE, WRITE_DAC, WRITE_OWNER = 0x100, 0x10000, 0x40000, 0x80000
FULL = 0x1f01ff
CHANGES_FOLDER = [ADD_FILE, WRITE_EA, DELETE_CHILD, WRITE_ATTRIBUTES, DELETE, WRITE_DAC,
                  WRITE_OWNER]
CHANGES_FILE = [0x2, 0x4, WRITE_EA, WRITE_ATTRIBUTES, DELETE, WRITE_DAC, WRITE_OWNER]
TAKES_OVER = [WRITE_DAC, WRITE_OWNER]

DOMAIN = dcerpc.dom_sid("S-1-5-21-1-2-3")
failures = []


def token(*sids):
    t = dcerpc.token()
    t.sids = [dcerpc.dom_sid(s) for s in sids]
    t.num_sids = len(sids)
    return t


def standard(sid):
    return token(sid, *GROUPS)


def running(elevated):
    return token(USER, *GROUPS, BA) if elevated else standard(USER)


ADMINISTRATOR = token(ADMIN, *GROUPS, BA)


# The file rights each generic right stands for. Windows maps them when it stores a descriptor
# on a file or folder (and when it passes an entry on to a child); Samba checks entries as
# given.
GENERIC = {0x10000000: 0x1f01ff, 0x40000000: 0x120116, 0x80000000: 0x120089,
           0x20000000: 0x1200a0}


def mapped(sddl):
    def entry(text):
        fields = text.split(";")
        if len(fields) == 6 and fields[2].startswith("0x"):
            mask = int(fields[2], 16)
            for generic, specific in GENERIC.items():
                if mask & generic:
                    mask = (mask & ~generic) | specific
            fields[2] = "0x%x" % mask
        return ";".join(fields)
    head, _, rest = sddl.partition("(")
    if not rest:
        return sddl
    return head + "(" + ")(".join(entry(e) for e in rest.rstrip(")").split(")(")) + ")"


def descriptor(sddl):
    sddl = mapped(sddl)
    if sddl.endswith("D:NO_ACCESS_CONTROL"):
        # A present but null DACL: Samba's parser has no text for it.
        result = dcerpc.descriptor.from_sddl(sddl[:-len("D:NO_ACCESS_CONTROL")], DOMAIN)
        result.type |= dcerpc.SEC_DESC_DACL_PRESENT
        return result
    return dcerpc.descriptor.from_sddl(sddl.replace(";FA;", ";0x1f01ff;"), DOMAIN)


def may(sddl, who, right):
    try:
        security.access_check(descriptor(sddl), who, right)
        return True
    except RuntimeError:
        return False


def owner_of(sddl):
    return sddl[2:sddl.index("D:")] if sddl.startswith("O:") else ""


def child_folder(sddl, maker):
    """The descriptor of a folder that maker creates inside, as Windows inherits it: the
    entries marked CI, without IO, CREATOR OWNER becoming the maker."""
    dacl = sddl[sddl.index("D:") + 2:]
    if dacl == "NO_ACCESS_CONTROL":
        return "O:%sD:NO_ACCESS_CONTROL" % maker
    entries = []
    for entry in dacl.lstrip("P").strip("()").split(")("):
        if not entry:
            continue
        kind, flags, mask, a, b, sid = entry.split(";")
        if "CI" not in flags:
            continue
        sid = maker if sid == "CO" else sid
        entries.append("(%s;%s;%s;%s;%s;%s)" % (kind, flags.replace("IO", ""), mask, a, b, sid))
    return "O:%sD:%s" % (maker, "".join(entries))


def expect(what, holds):
    if not holds:
        failures.append(what)


# What each object lets whom do beyond reading: who may read it (besides administrators),
# and the changes each may make. "running" is the running user: in a standard run the owner, in
# an elevated run its other, unelevated processes; "other" another standard user.
ADMIN_MAY_NOT = {"placeholder": [ADD_FILE, ADD_SUBFOLDER]}  # nobody fills a placeholder


def expected_rights(name, elevated):
    """(readers, {who: rights allowed}) for an object of a run."""
    everyone = {"other", "running"}
    owner_only = set() if elevated else {"running"}
    table = {
        "cache": (everyone, {"other": {ADD_SUBFOLDER}, "running": {ADD_SUBFOLDER}}),
        # The owner opens it to users once the names are kept (a standard run's own hold).
        "closed-cache": (everyone, {} if elevated else {"running": {WRITE_DAC}}),
        "placeholder": (everyone, {}),
        "set-aside": (everyone, {}),
        "new-folder": (owner_only, {} if elevated else {"running": {ADD_FILE}}),
        "closed-folder": (owner_only, {}),
        "kept-folder": (everyone, {}),
        # The owner's hold sets the DACL once it holds the file.
        "new-file": (owner_only, {} if elevated else {"running": {WRITE_DAC}}),
        "kept-file": (everyone, {}),
        # Deleted by the running user when not kept (its attributes too, for a read-only one).
        "passing-file": (everyone, {"running": {DELETE, WRITE_ATTRIBUTES}}),
    }
    return table[name]


def check_object(name, elevated, sddl):
    owner = owner_of(sddl)
    label = "%s (%s)" % (name, "elevated run" if elevated else "standard run")
    expect("%s: an administrator may change its permissions and delete it" % label,
           may(sddl, ADMINISTRATOR, WRITE_DAC | DELETE | READ))
    for right in ADMIN_MAY_NOT.get(name, []):
        expect("%s: an administrator may not 0x%x" % (label, right),
               not may(sddl, ADMINISTRATOR, right))
    if name not in ADMIN_MAY_NOT:
        expect("%s: an administrator has full control" % label, may(sddl, ADMINISTRATOR, FULL))
    readers, allowed = expected_rights(name, elevated)
    # Elevated, the running user's other processes are a standard user's.
    people = {"other": standard(OTHER), "running": standard(USER)}
    if owner not in ADMINISTRATIVE and owner != USER:
        failures.append("%s: owned by %s, neither an administrator nor the running user" % (
            label, owner))
    file = "file" in name
    changes = CHANGES_FILE if file else CHANGES_FOLDER + [ADD_SUBFOLDER]
    for who, t in people.items():
        expect("%s: %s %s read" % (label, who, "may" if who in readers else "may not"),
               may(sddl, t, READ) == (who in readers))
        for right in changes:
            granted = right in allowed.get(who, set())
            expect("%s: %s %s 0x%x" % (label, who, "may" if granted else "may not", right),
                   may(sddl, t, right) == granted)
    if elevated:
        expect("%s: owned by Administrators" % label, owner in ("BA", BA))
    if name in ("cache", "closed-cache"):
        # Trusted, by the access check, when the user who made it runs the program again; the
        # closed one, which its owner may still open to users, made safe by that user's run.
        wanted = "fix" if name == "closed-cache" and not elevated else "trusted"
        expect("%s: a folder the access check judges %s" % (label, wanted),
               judge(False, sddl) == wanted)
        child = child_folder(sddl, MAKER)
        for who, t in (("the running user", standard(USER)), ("another", standard(OTHER))):
            for right in CHANGES_FOLDER + [ADD_SUBFOLDER]:
                expect("%s: %s may not 0x%x in a folder another user makes inside" % (
                    label, who, right), not may(child, t, right))


def judge(elevated, sddl):
    owner = owner_of(sddl)
    principals = {OTHER: standard(OTHER), USER: standard(USER)}
    if owner not in ADMINISTRATIVE and owner not in principals:
        principals[owner] = standard(owner)
    child = child_folder(sddl, MAKER)
    changed = any(may(sddl, t, r) for t in principals.values() for r in CHANGES_FOLDER) or \
        any(may(child, t, r) for sid, t in principals.items() if sid != MAKER
            for r in CHANGES_FOLDER + [ADD_SUBFOLDER])
    owner_fine = owner in ADMINISTRATIVE or owner == USER
    if owner_fine and not changed and not (elevated and owner not in ADMINISTRATIVE):
        return "trusted"
    held_by_others = not owner_fine or any(
        may(sddl, t, r) for sid, t in principals.items() if sid != USER for r in TAKES_OVER)
    # Elevated, the restore privilege sets the DACL where no entry lets the running user.
    if not held_by_others and (elevated or may(sddl, running(elevated), WRITE_DAC)):
        return "fix"
    return "set-aside" if elevated else "untrusted"


# The descriptors come from print_descriptors, run here so that its own failure counts.
program = subprocess.run([sys.argv[1]], stdout=subprocess.PIPE, text=True)
if program.returncode != 0:
    failures.append("print_descriptors ended with exit code %d" % program.returncode)
objects = cases = 0
counted = None
for line in program.stdout.splitlines():
    fields = line.split("\t")
    if fields[0] == "object":
        check_object(fields[1], fields[2] == "1", fields[3])
        objects += 1
    elif fields[0] == "case":
        what, sddl, standard_verdict, elevated_verdict = fields[1:5]
        for elevated, verdict in ((False, standard_verdict), (True, elevated_verdict)):
            oracle = judge(elevated, sddl)
            expect("%s (%s): the program judges %s, the access check gives %s (%s)" % (
                what, "elevated" if elevated else "standard", verdict, oracle, sddl),
                verdict == oracle)
        cases += 1
    elif fields[0] == "end":
        counted = (int(fields[1]), int(fields[2]))
expect("print_descriptors printed its counts last, %s, and %d objects and %d folders were "
       "read" % (counted, objects, cases), counted == (objects, cases) and objects and cases)
for failure in failures:
    print("FAIL:", failure)
print("access_oracle: %d objects and %d folders judged, %d disagreements" % (
    objects, cases, len(failures)))
sys.exit(1 if failures else 0)
