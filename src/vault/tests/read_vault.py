"""Opens a vault file with nothing but its documented format and prints the
secret of one connection: sqlite3, Argon2id and AES-256-GCM."""
import os
import sqlite3
import sys

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

path, conn_id = sys.argv[1], sys.argv[2]
db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
meta = {k: bytes(v) for k, v in db.execute("SELECT key, value FROM meta")}
assert meta["kdf_algo"] == b"argon2id", meta["kdf_algo"]
key = hash_secret_raw(os.environ["MASTER"].encode(), meta["salt"], time_cost=int(meta["kdf_t_cost"]),
                      memory_cost=int(meta["kdf_m_cost"]), parallelism=int(meta["kdf_p_cost"]),
                      hash_len=32, type=Type.ID, version=19)
aes = AESGCM(key)
verifier = aes.decrypt(meta["verifier_nonce"], meta["verifier_ct"], None)
assert len(verifier) == 17 and len(meta["verifier_ct"]) == 33, verifier
nonce, ct = db.execute("SELECT secret_nonce, secret_ct FROM connections WHERE id = ?", (conn_id,)).fetchone()
print(aes.decrypt(bytes(nonce), bytes(ct), None).decode())
