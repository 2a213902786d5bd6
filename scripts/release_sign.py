#!/usr/bin/python3
"""Release keys and signatures (minisign format, Ed25519).

  release_sign.py keygen DIR
      writes DIR/release.key (secret, mode 0600) and DIR/release.pub, and
      prints the public key in the form the program embeds (base64 of the
      public key file).
  release_sign.py sign --key SECRET --version V --url URL [--notes TEXT]
                       [--legacy] [--manifest OUT] FILE
      writes FILE.minisig (BLAKE2b-prehashed; --legacy signs the file itself)
      and the update manifest naming this release for linux-x86_64.

The secret key file is not encrypted: keep it outside every checkout.
Needs Debian's python3-cryptography (/usr/bin/python3).
"""
import argparse, base64, datetime, hashlib, json, os, sys, time
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives import serialization

PLATFORM = "linux-x86_64"


def keygen(directory):
    os.makedirs(directory, mode=0o700, exist_ok=True)
    sk = Ed25519PrivateKey.generate()
    seed = sk.private_bytes(serialization.Encoding.Raw, serialization.PrivateFormat.Raw,
                            serialization.NoEncryption())
    pk = sk.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    key_id = os.urandom(8)
    secret = seed + pk
    chk = hashlib.blake2b(b"Ed" + key_id + secret, digest_size=32).digest()
    blob = b"Ed" + b"\0\0" + b"B2" + bytes(32) + bytes(8) + bytes(8) + key_id + secret + chk
    id_text = key_id[::-1].hex().upper()
    sec_path = os.path.join(directory, "release.key")
    fd = os.open(sec_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write("untrusted comment: minisign secret key (not encrypted)\n")
        f.write(base64.b64encode(blob).decode() + "\n")
    pub = "untrusted comment: minisign public key %s\n%s\n" % (id_text, base64.b64encode(b"Ed" + key_id + pk).decode())
    with open(os.path.join(directory, "release.pub"), "w") as f:
        f.write(pub)
    print(base64.b64encode(pub.encode()).decode())


def load_secret(path):
    lines = [l for l in open(path).read().splitlines() if l and not l.startswith("untrusted comment:")]
    blob = base64.b64decode(lines[0])
    if len(blob) != 158 or blob[:2] != b"Ed" or blob[4:6] != b"B2":
        sys.exit("%s: not a minisign Ed25519 secret key" % path)
    if blob[2:4] != b"\0\0":
        sys.exit("%s: encrypted secret keys are not supported; use an unencrypted key kept offline" % path)
    key_id, secret, chk = blob[54:62], blob[62:126], blob[126:158]
    if hashlib.blake2b(b"Ed" + key_id + secret, digest_size=32).digest() != chk:
        sys.exit("%s: checksum mismatch" % path)
    return key_id, Ed25519PrivateKey.from_private_bytes(secret[:32])


def sign(args):
    key_id, sk = load_secret(args.key)
    data = open(args.file, "rb").read()
    name = os.path.basename(args.file)
    if args.legacy:
        alg, sig = b"Ed", sk.sign(data)
        trusted = "timestamp:%d\tfile:%s\tversion:%s" % (time.time(), name, args.version)
    else:
        alg, sig = b"ED", sk.sign(hashlib.blake2b(data, digest_size=64).digest())
        trusted = "timestamp:%d\tfile:%s\tversion:%s\thashed" % (time.time(), name, args.version)
    global_sig = sk.sign(sig + trusted.encode())
    text = "untrusted comment: signature from the Vextorin release key\n%s\ntrusted comment: %s\n%s\n" % (
        base64.b64encode(alg + key_id + sig).decode(), trusted, base64.b64encode(global_sig).decode())
    with open(args.file + ".minisig", "w") as f:
        f.write(text)
    manifest = {
        "version": args.version,
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "notes": args.notes,
        "platforms": {PLATFORM: {"url": args.url, "size": len(data), "signature": text}},
    }
    out = json.dumps(manifest, indent=2) + "\n"
    if args.manifest:
        with open(args.manifest, "w") as f:
            f.write(out)
    else:
        sys.stdout.write(out)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    k = sub.add_parser("keygen")
    k.add_argument("dir")
    s = sub.add_parser("sign")
    s.add_argument("--key", required=True)
    s.add_argument("--version", required=True)
    s.add_argument("--url", required=True)
    s.add_argument("--notes", default="")
    s.add_argument("--legacy", action="store_true")
    s.add_argument("--manifest")
    s.add_argument("file")
    a = p.parse_args()
    keygen(a.dir) if a.cmd == "keygen" else sign(a)


if __name__ == "__main__":
    main()
