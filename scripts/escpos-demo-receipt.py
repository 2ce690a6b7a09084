#!/usr/bin/env python3
"""Prints a shop receipt with a raster logo, a CODE128 barcode and a QR code on an
ESC/POS printer, with the very bytes a common ESC/POS client library sends.

    escpos-demo-receipt.py tcp HOST:PORT      e.g. tcp 127.0.0.1:9101
    escpos-demo-receipt.py serial DEVICE      e.g. serial /dev/pts/7

It asks the printer for its status first (DLE EOT 1) and prints the answer. The
barcode carries "VP-2024-0042" and the QR code "https://example.com/r/0042".
"""
import os
import socket
import sys
import termios
import time
import tty

BARCODE_DATA = b"VP-2024-0042"
QR_DATA = b"https://example.com/r/0042"


def logo(width=192, height=64):
    """A raster logo as GS v 0 sends it: a frame, a filled disc and stripes."""
    rows = []
    for y in range(height):
        row = bytearray(width // 8)
        for x in range(width):
            frame = x < 4 or x >= width - 4 or y < 4 or y >= height - 4
            dx, dy = x - 40, y - height // 2
            disc = dx * dx + dy * dy <= 20 * 20
            stripes = x >= 80 and x < width - 12 and (y // 6) % 2 == 0 and 12 <= y < height - 12
            if frame or disc or stripes:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    w = width // 8
    return b"\x1dv0\x00" + bytes([w & 0xFF, w >> 8, height & 0xFF, height >> 8]) + b"".join(rows)


def receipt():
    esc = b""
    esc += b"\x1b@"                      # initialize
    esc += b"\x1ba\x01"                  # centre
    esc += logo()
    esc += b"\x1b!\x30" + b"VIRTUAL SHOP\n" + b"\x1b!\x00"
    esc += b"1 Printer Lane\n\n"
    esc += b"\x1ba\x00"                  # left
    for name, price in ((b"Paper roll 58 mm", b"2.50"), (b"Label pack", b"7.90"), (b"Ribbon", b"4.20")):
        esc += name + b" " * (32 - len(name) - len(price)) + price + b"\n"
    esc += b"\x1bE\x01" + b"TOTAL" + b" " * 22 + b"14.60\n" + b"\x1bE\x00"
    esc += b"\n\x1ba\x01"
    # CODE128, code set B, 80 dots high, 2-dot modules, digits below in font A.
    esc += b"\x1dh\x50" + b"\x1dw\x02" + b"\x1dH\x02" + b"\x1df\x00"
    data = b"{B" + BARCODE_DATA
    esc += b"\x1dk\x49" + bytes([len(data)]) + data
    esc += b"\n"
    # QR code: model 2, 6-dot modules, level M, store, print.
    esc += b"\x1d(k\x04\x001A2\x00"
    esc += b"\x1d(k\x03\x001C\x06"
    esc += b"\x1d(k\x03\x001E1"
    length = len(QR_DATA) + 3
    esc += b"\x1d(k" + bytes([length & 0xFF, length >> 8]) + b"1P0" + QR_DATA
    esc += b"\x1d(k\x03\x001Q0"
    esc += b"\nThank you!\n"
    esc += b"\x1dV\x42\x00"              # feed and cut
    return esc


def send_tcp(address, payload):
    host, port = address.rsplit(":", 1)
    with socket.create_connection((host, int(port)), timeout=5) as s:
        s.sendall(b"\x10\x04\x01")
        status = s.recv(1)
        s.sendall(payload)
        s.shutdown(socket.SHUT_WR)
        s.settimeout(2)
        try:
            while s.recv(4096):
                pass
        except socket.timeout:
            pass
    return status


def send_serial(device, payload):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    try:
        tty.setraw(fd)
        termios.tcsetattr(fd, termios.TCSANOW, termios.tcgetattr(fd))
        os.write(fd, b"\x10\x04\x01")
        deadline = time.time() + 5
        status = b""
        while not status and time.time() < deadline:
            try:
                status = os.read(fd, 1)
            except BlockingIOError:
                time.sleep(0.01)
        view = memoryview(payload)
        while view:
            written = os.write(fd, view[:4096])
            view = view[written:]
        termios.tcdrain(fd)
        time.sleep(0.2)
    finally:
        os.close(fd)
    return status


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tcp", "serial"):
        print(__doc__, file=sys.stderr)
        return 2
    payload = receipt()
    send = send_tcp if sys.argv[1] == "tcp" else send_serial
    status = send(sys.argv[2], payload)
    print("status %s, sent %d bytes" % (status.hex() or "none", len(payload)))
    return 0 if status else 1


if __name__ == "__main__":
    sys.exit(main())
