#!/usr/bin/python3
"""A settings portal for the end-to-end tests, on the session bus of the environment.

It owns org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings
ReadOne and Read for org.freedesktop.appearance color-scheme with the value it was
started with (--old leaves ReadOne out, as portals before it did). It prints "ready"
once it owns the name, and the name of each method called once it answered. Every
line "NAMESPACE KEY NUMBER" on standard input is sent as SettingChanged with that
number as an unsigned 32-bit value, and becomes the answer when it is the colour scheme.
"""

import argparse
import os
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"
COLOR_SCHEME = "color-scheme"

READ_ONE = """
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>"""

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.portal.Settings">{read_one}
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>
"""


def say(line):
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("color_scheme", type=int)
    parser.add_argument("--old", action="store_true", help="answer Read only")
    args = parser.parse_args()
    state = {"color-scheme": args.color_scheme}
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        namespace, key = parameters.unpack()
        if (namespace, key) != (APPEARANCE, COLOR_SCHEME):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                         "Requested setting not found")
        else:
            value = GLib.Variant("u", state["color-scheme"])
            if method == "Read":
                value = GLib.Variant("v", value)
            invocation.return_value(GLib.Variant("(v)", (value,)))
        say(method)

    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION.format(read_one="" if args.old else READ_ONE))
    bus.register_object(PATH, node.interfaces[0], on_call, None, None)

    def send(line):
        namespace, key, number = line.split()
        if (namespace, key) == (APPEARANCE, COLOR_SCHEME):
            state["color-scheme"] = int(number)
        bus.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                        GLib.Variant("(ssv)", (namespace, key, GLib.Variant("u", int(number)))))
        bus.flush_sync(None)

    pending = bytearray()

    def on_input(channel, condition):
        # Read unbuffered: a buffered reader could hold lines the watch never hears of.
        chunk = os.read(sys.stdin.fileno(), 4096)
        pending.extend(chunk)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            send(line.decode())
        if not chunk:
            loop.quit()
            return GLib.SOURCE_REMOVE
        return GLib.SOURCE_CONTINUE

    def on_name_lost(*_):
        say("name lost")
        loop.quit()

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: say("ready"), on_name_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
