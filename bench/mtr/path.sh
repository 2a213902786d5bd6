# Builds the namespace path client -> r1 -> r2 -> target (IPv4 10.51.x, IPv6
# fd51:x::); sourced by the benchmark. Nothing in it has a route out.
# Usage: path_up SUFFIX ; path_down SUFFIX
path_up() {
  local s=$1
  C=vxb-c-$s R1=vxb-r1-$s R2=vxb-r2-$s T=vxb-t-$s
  for ns in $C $R1 $R2 $T; do
    ip netns add $ns; ip -n $ns link set lo up
    # no duplicate address detection: link-local addresses usable at once
    ip netns exec $ns sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
  done
  ip link add c0 netns $C type veth peer name a0 netns $R1
  ip link add a1 netns $R1 type veth peer name b0 netns $R2
  ip link add b1 netns $R2 type veth peer name t0 netns $T
  _addr() { ip -n $1 addr add 10.51.$3.$4/24 dev $2; ip -n $1 -6 addr add fd51:$3::$4/64 dev $2 nodad; ip -n $1 link set $2 up; }
  _addr $C c0 1 2; _addr $R1 a0 1 1; _addr $R1 a1 2 1; _addr $R2 b0 2 2; _addr $R2 b1 3 1; _addr $T t0 3 2
  ip -n $C route add default via 10.51.1.1; ip -n $C -6 route add default via fd51:1::1
  ip -n $R1 route add 10.51.3.0/24 via 10.51.2.2; ip -n $R1 -6 route add fd51:3::/64 via fd51:2::2
  ip -n $R2 route add 10.51.1.0/24 via 10.51.2.1; ip -n $R2 -6 route add fd51:1::/64 via fd51:2::1
  ip -n $T route add default via 10.51.3.1; ip -n $T -6 route add default via fd51:3::1
  for ns in $R1 $R2 $T; do
    ip netns exec $ns sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1 \
      net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0
  done
  ip netns exec $C sysctl -qw net.ipv4.ping_group_range='0 2147483647'
  # resolve every neighbour before measuring
  ip netns exec $C ping -c1 -W3 10.51.3.2 >/dev/null; ip netns exec $C ping -6 -c1 -W3 fd51:3::2 >/dev/null
}

path_down() {
  local s=$1
  for ns in vxb-c-$s vxb-r1-$s vxb-r2-$s vxb-t-$s; do
    ip netns pids $ns 2>/dev/null | xargs -r kill -9
    ip netns del $ns 2>/dev/null
  done
  return 0
}
