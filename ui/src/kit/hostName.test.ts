import { describe, expect, it } from "vitest";
import { hostRefusal } from "./hostName";

const long = (n: number) => Array.from({ length: n }, () => "a").join("");

// [typed, zone allowed, refusal key or null]
const CASES: Array<[string, boolean, string | null]> = [
  ["192.0.2.7", false, null],
  ["2001:db8::1", false, null],
  ["::ffff:192.0.2.1", false, null],
  ["example.test", false, null],
  ["example.test.", false, null],
  ["münchen.example.test", false, null],
  ["路由器.example.test", false, null],
  ["_sip._tcp.example.test", false, null],
  ["7.2.0.192.in-addr.arpa", false, null],
  ["router-1", false, null],
  [`${long(63)}.test`, false, null],
  [[long(60), long(60), long(60), long(60)].join("."), false, null],
  ["  example.test  ", false, null],
  ["", false, null],
  ["fe80::1%eth1", true, null],
  ["fe80::1%eth1", false, "hostField.zone"],
  ["exa mple.test", false, "hostField.notAHost"],
  ["exa mple.test", true, "hostField.notAHost"],
  ["-router.test", false, "hostField.notAHost"],
  ["router-.test", false, "hostField.notAHost"],
  ["a..b", false, "hostField.notAHost"],
  [`${long(64)}.test`, false, "hostField.notAHost"],
  [[long(63), long(63), long(63), long(63)].join("."), false, "hostField.notAHost"],
  ["host/path", false, "hostField.notAHost"],
  ["user@host", false, "hostField.notAHost"],
  ["host:22", false, "hostField.notAHost"],
  ["a*b.test", false, "hostField.notAHost"],
  ["ＥＸＡＭＰＬＥ.test", false, null],
  ["192.0.2.7%eth1", true, "hostField.notAHost"],
  ["fe80::1%", true, "hostField.notAHost"],
  ["fe80::1%eth 1", true, "hostField.notAHost"],
  ["2001:db8:::1", false, "hostField.notAHost"],
];

describe("what a host field takes", () => {
  it.each(CASES)("%j (zone %s) → %s", (typed, zone, key) => {
    expect(hostRefusal(typed, { zone })?.key ?? null).toBe(key);
  });

  it("names the value refused, as typed without the blanks around it", () => {
    expect(hostRefusal(" exa mple.test ")?.values.host).toBe("exa mple.test");
  });
});
