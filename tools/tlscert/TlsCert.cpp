/*
 * Builds a small certificate chain for local TLS: a self-signed CA and a server certificate signed
 * by it, both on P-256 keys with SHA-256 signatures. makeSelfSigned creates the CA first because
 * the server certificate's issuer name and authority key identifier come from it. newCert fills in
 * the parts both share, such as a random serial, validity from an hour back to 30 days ahead, the
 * public key and the CN, and addExtension attaches the extensions. Any OpenSSL failure becomes a
 * runtime_error through fail. The CA, server certificate and server key are written as PEM files,
 * the key readable only by its owner.
 */
#include "tools/tlscert/TlsCert.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tlscert {

namespace {

// These deleters let Key and Cert free their objects on every path, including exceptions thrown by
// fail.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Takes the first error on OpenSSL's queue for the message and clears the rest, so a later failure
// does not report a stale error.
[[noreturn]] void fail(const std::string& what)
{
    char buf[256] = "";
    unsigned long e = ERR_get_error();
    if (e)
        ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    throw std::runtime_error("tlscert: " + what + (e ? std::string(": ") + buf : std::string()));
}

// OpenSSL calls here return 1 on success and 0 or a negative value on failure.
void check(int ok, const char* what)
{
    if (ok <= 0)
        fail(what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail("key generation");
    return key;
}

// True for an IPv4 or IPv6 literal; 16 bytes holds either address form.
bool isIpAddress(const std::string& name)
{
    unsigned char buf[16];
    return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// Setting both issuer and subject lets values like "hash" and "keyid:always" be computed from the
// right certificates. X509_add_ext stores its own copy, so the local extension is freed either
// way.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        fail("extension " + value);
    int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    check(ok, "add extension");
}

// A certificate for `publicKey` named `commonName`, not yet signed.
Cert newCert(EVP_PKEY* publicKey, const std::string& commonName)
{
    Cert cert(X509_new());
    if (!cert)
        fail("X509_new");
    // Version value 2 means X.509 v3, which the extensions need.
    check(X509_set_version(cert.get(), 2), "version");

    // The serial is 16 random bytes, turned into an ASN.1 integer through a BIGNUM.
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial), "serial");
    serial[0] &= 0x7f;  // keep it positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    if (!bn || !BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()))) {
        BN_free(bn);
        fail("serial");
    }
    BN_free(bn);

    // Backdated an hour so small clock differences do not matter.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600))
        fail("validity");
    check(X509_set_pubkey(cert.get(), publicKey), "public key");

    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0),
          "subject");
    return cert;
}

// open applies the mode only when it creates the file, so fchmod also sets it on an existing file.
// The callback returns OpenSSL's result, and a result of 0 or less or an fclose failure raises an
// error.
void writeFile(const std::string& path, mode_t mode, const std::function<int(FILE*)>& write)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("tlscert: cannot write " + path);
    ::fchmod(fd, mode);
    FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        throw std::runtime_error("tlscert: cannot write " + path);
    }
    int ok = write(f);
    if (std::fclose(f) != 0 || ok <= 0)
        fail("write " + path);
}

}  // namespace

Files makeSelfSigned(const std::string& dir, const std::vector<std::string>& hostNames)
{
    if (hostNames.empty())
        throw std::runtime_error("tlscert: no host names");

    Key caKey = newKey();
    Cert ca = newCert(caKey.get(), "Local test CA");
    // Self-signed: the issuer is the CA's own subject.
    check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())), "issuer");
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The subject key identifier is needed by the server certificate's "keyid:always" authority
    // key identifier below.
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()), "sign CA");

    Key serverKey = newKey();
    Cert server = newCert(serverKey.get(), hostNames.front());
    check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())), "issuer");
    std::string alt;
    for (const auto& n : hostNames)
        alt += (alt.empty() ? "" : ",") + std::string(isIpAddress(n) ? "IP:" : "DNS:") + n;
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, alt);
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    // The server certificate is signed with the CA's key, not its own.
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()), "sign server certificate");

    Files files{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
    writeFile(files.caFile, 0644, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
    writeFile(files.certFile, 0644, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
    // The private key file gets mode 0600, while both certificates are world-readable at 0644.
    writeFile(files.keyFile, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return files;
}

}  // namespace tlscert
