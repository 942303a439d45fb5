"""The network: loopback only, with /etc/hosts sending the service's names to the stand-in on
127.0.0.1, in this network and mount namespace only."""

import os

from .processes import run


def isolate_network(etc, hosts):
    """Brings up loopback and binds a hosts file (written into the folder etc) that names hosts
    as 127.0.0.1 over /etc/hosts."""
    etc.mkdir(exist_ok=True)
    hosts_file = etc / "hosts"
    hostname = os.uname().nodename
    hosts_file.write_text("127.0.0.1 localhost\n::1 localhost\n"
                          f"127.0.0.1 {hostname}\n"
                          f"127.0.0.1 {' '.join(hosts)}\n")
    run(["ip", "link", "set", "lo", "up"])
    # GLib resolves IPv4 and IPv6 separately with AI_ADDRCONFIG, and glibc then answers
    # nothing while 127.0.0.1 is the only IPv4 address ("Error resolving ...: Name or service
    # not known" in WebKit). A documentation address on lo counts as configured; there is
    # still no route anywhere but loopback.
    # An earlier sandbox of this run may have added it already.
    if "192.0.2.1/32" not in run(["ip", "-4", "addr", "show", "dev", "lo"]).stdout:
        run(["ip", "addr", "add", "192.0.2.1/32", "dev", "lo"])
    # A bind mount in this mount namespace only; the file outside stays as it is.
    run(["mount", "--bind", str(hosts_file), "/etc/hosts"])
