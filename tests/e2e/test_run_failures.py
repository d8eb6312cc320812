"""The application's run failing after start-up: a fatal line and status 101."""

import subprocess
from pathlib import Path

from harness import App, AppTestCase, end_process

# A session bus on which the application may not own its name: registering fails.
BUS_DENYING_THE_APP = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={directory}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    <deny own="com.brackenfold.halvardine"/>
  </policy>
</busconfig>
"""


class RegistrationRefused(AppTestCase):
    launch = False

    def test_a_bus_that_refuses_the_name_ends_the_app_with_101_and_its_line(self):
        config = Path(self.workdir) / "bus.conf"
        config.write_text(BUS_DENYING_THE_APP.format(directory=self.workdir))
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                                "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(end_process, bus)
        self.addCleanup(bus.stdout.close)
        env = dict(self.display.env, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())
        app = App(self.program, env)
        self.addCleanup(app.close)
        self.assertEqual(app.wait_for_exit(), 101)
        lines = app.shell_stderr()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("error while running Halvardine Desktop: "), lines)
