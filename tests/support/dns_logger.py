#!/usr/bin/env python3
"""A plain-UDP DNS server for tests that logs every query it receives.

usage: dns_logger.py ADDRESS[:PORT] SUFFIX=IPV4...

Prints "ready" once it listens, then one line per query:
    query NAME TYPE from SOURCE
A questions for a name equal to or under one of the suffixes are answered with that
suffix's address; other types of those names get an empty answer, every other name
NXDOMAIN. Answers live one second, so caches in front of it do not hide queries.
"""
import socket
import struct
import sys

TYPES = {1: "A", 28: "AAAA", 5: "CNAME", 65: "HTTPS", 16: "TXT"}


def parse_question(packet):
    labels = []
    at = 12
    while True:
        length = packet[at]
        at += 1
        if length == 0:
            break
        if length & 0xC0:
            raise ValueError("compressed name in a question")
        labels.append(packet[at:at + length].decode("ascii", "replace"))
        at += length
    qtype, qclass = struct.unpack("!HH", packet[at:at + 4])
    return ".".join(labels).lower(), qtype, qclass, at + 4


def answer(packet, table):
    ident, flags, qdcount = struct.unpack("!HHH", packet[:6])
    name, qtype, qclass, end = parse_question(packet)
    address = None
    for suffix, ip in table:
        if name == suffix or name.endswith("." + suffix):
            address = ip
            break
    rcode = 0 if address else 3
    records = b""
    if address and qtype == 1:
        # A pointer to the question's name, type A, class IN, TTL 1, four bytes.
        records = struct.pack("!HHHIH", 0xC00C, 1, 1, 1, 4) + socket.inet_aton(address)
    ancount = 1 if records else 0
    reply_flags = 0x8000 | (flags & 0x0100) | 0x0080 | rcode
    head = struct.pack("!HHHHHH", ident, reply_flags, 1, ancount, 0, 0)
    return name, qtype, head + packet[12:end] + records


def main():
    listen = sys.argv[1]
    host, _, port = listen.partition(":")
    table = []
    for entry in sys.argv[2:]:
        suffix, _, ip = entry.partition("=")
        table.append((suffix.lower().strip("."), ip))
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((host, int(port or 53)))
    print("ready", flush=True)
    while True:
        packet, source = sock.recvfrom(4096)
        try:
            name, qtype, reply = answer(packet, table)
        except (ValueError, IndexError, struct.error):
            continue
        print("query %s %s from %s" % (name, TYPES.get(qtype, qtype), source[0]), flush=True)
        sock.sendto(reply, source)


if __name__ == "__main__":
    main()
