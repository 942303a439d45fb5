"""Certificates: a test certificate authority made with openssl for one run, the service's
certificate from it and three a client must refuse, and the system trust file that also trusts
that authority, inside the namespace only. No key is ever stored in the tree."""

from pathlib import Path

from .processes import SandboxError, run

SYSTEM_TRUST_FILE = Path("/etc/ssl/certs/ca-certificates.crt")
# The service's certificate: the one a client must accept and three it must refuse (expired,
# issued by nobody it trusts, or for a name that is not the service's).
SERVER_CERTIFICATES = {"valid": "server.pem", "expired": "expired.pem",
                       "self-signed": "self-signed.pem", "other-host": "other-host.pem"}
OTHER_CERTIFICATE_HOST = "elsewhere.kestrino.test"


def check_name(certificate):
    if certificate not in SERVER_CERTIFICATES:
        raise SandboxError(f"no server certificate {certificate!r}")


def make_certificates(tls, hosts):
    """Writes into the folder tls: ca.pem, server.key, the SERVER_CERTIFICATES (the valid one for
    every name in hosts, the first named in its subject) and trust.pem, the system bundle plus
    the test CA."""
    config = tls / "openssl.cnf"
    names = ",".join(f"DNS:{h}" for h in hosts)
    subject = f"/CN={hosts[0]}"
    config.write_text(
        "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
        "[ca]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
        "subjectKeyIdentifier = hash\n"
        f"[server]\nbasicConstraints = critical,CA:FALSE\nsubjectAltName = {names}\n"
        "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
        "authorityKeyIdentifier = keyid\n"
        # A certificate for some other name, from the same trusted CA.
        "[other_host]\nbasicConstraints = critical,CA:FALSE\n"
        f"subjectAltName = DNS:{OTHER_CERTIFICATE_HOST}\n"
        "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
        "authorityKeyIdentifier = keyid\n"
        # A server certificate that is its own issuer.
        f"[self_signed]\nbasicConstraints = critical,CA:FALSE\nsubjectAltName = {names}\n"
        "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
        # `openssl ca`, the OpenSSL 3.0 command that takes explicit validity dates.
        f"[ca_db]\ndir = {tls}\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\n"
        "serial = $dir/ca.srl\ndefault_md = sha256\npolicy = any_name\n"
        "unique_subject = no\ncopy_extensions = none\n[any_name]\ncommonName = supplied\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    t = tls
    run(["openssl", "req", "-x509", *ec, "-config", str(config), "-extensions", "ca",
         "-subj", "/O=Kestrino end-to-end tests/CN=Kestrino Test CA", "-days", "2",
         "-keyout", str(t / "ca.key"), "-out", str(t / "ca.pem")])
    run(["openssl", "req", "-new", *ec, "-config", str(config),
         "-subj", subject, "-keyout", str(t / "server.key"), "-out", str(t / "server.csr")])
    run(["openssl", "x509", "-req", "-in", str(t / "server.csr"), "-CA", str(t / "ca.pem"),
         "-CAkey", str(t / "ca.key"), "-CAcreateserial", "-days", "2",
         "-extfile", str(config), "-extensions", "server", "-out", str(t / "server.pem")])
    _make_bad_certificates(tls, config, subject)
    if not SYSTEM_TRUST_FILE.is_file():
        raise SandboxError(f"{SYSTEM_TRUST_FILE} is missing (package ca-certificates)")
    (t / "trust.pem").write_bytes(SYSTEM_TRUST_FILE.read_bytes() + b"\n"
                                  + (t / "ca.pem").read_bytes())


def _make_bad_certificates(tls, config, subject):
    """The certificates a client must refuse, each for the service's own key: one whose
    validity ended long ago, one that signs itself, one the trusted CA made for another name.
    Only the first and last come from the trusted CA."""
    t = tls
    ca = ["-CA", str(t / "ca.pem"), "-CAkey", str(t / "ca.key")]
    run(["openssl", "req", "-x509", "-new", "-key", str(t / "server.key"), "-config",
         str(config), "-extensions", "self_signed", "-subj", subject,
         "-days", "2", "-out", str(t / "self-signed.pem")])
    run(["openssl", "x509", "-req", "-in", str(t / "server.csr"), *ca, "-days", "2",
         "-extfile", str(config), "-extensions", "other_host",
         "-subj", f"/CN={OTHER_CERTIFICATE_HOST}", "-out", str(t / "other-host.pem")])
    (t / "index.txt").write_text("")
    run(["openssl", "ca", "-batch", "-config", str(config), "-name", "ca_db",
         "-cert", str(t / "ca.pem"), "-keyfile", str(t / "ca.key"),
         "-in", str(t / "server.csr"), "-startdate", "20200101000000Z",
         "-enddate", "20200102000000Z", "-extfile", str(config), "-extensions", "server",
         "-notext", "-out", str(t / "expired.pem")])


def trust_in_namespace(tls):
    """The system trust file is trust.pem from here on, in this mount namespace only."""
    run(["mount", "--bind", str(tls / "trust.pem"), str(SYSTEM_TRUST_FILE)])
