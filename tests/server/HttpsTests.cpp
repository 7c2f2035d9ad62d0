// The services server over HTTPS: the remote back end verifies the server's certificate.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "engine/log/Log.h"
#include "server/ServicesHttpServer.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/remote/RemoteBackend.h"
#include "tests/support/TempDir.h"

namespace {

// Writes a fresh self-signed certificate for 127.0.0.1 and its key (PEM) for this test only.
void WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
    // Owned by smart pointers with OpenSSL's own free functions, so that a failed assertion, which
    // returns early, leaks neither.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    ASSERT_TRUE(key && cert);
    // Versions count from zero, so 2 means X.509 v3, the version that allows the extension added
    // below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago, so a small clock difference does not make it "not yet valid", and
    // for one hour.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same, which lets the certificate act as its own CA.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // A client that connects to an IP address looks for it among the alternative names, so the
    // common name is not enough.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    ASSERT_NE(altName, nullptr);
    X509_add_ext(cert.get(), altName, -1);
    // The certificate holds its own copy of the extension.
    X509_EXTENSION_free(altName);
    // Signing comes last because the signature covers all the fields set above.
    ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);

    FILE* certOut = std::fopen(certFile.c_str(), "w");
    FILE* keyOut = std::fopen(keyFile.c_str(), "w");
    ASSERT_TRUE(certOut && keyOut);
    EXPECT_EQ(PEM_write_X509(certOut, cert.get()), 1);
    // Without a cipher the key is written unencrypted, so the server needs no password for it.
    EXPECT_EQ(PEM_write_PrivateKey(keyOut, key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    // Closing flushes the files, which the server reads as soon as this function returns.
    std::fclose(certOut);
    std::fclose(keyOut);
}

TEST(HttpsServerTest, TheRemoteBackEndTrustsOnlyAVerifiedCertificate) {
    testsupport::TempDir dir;
    std::string certFile = dir.path() + "/server.crt", keyFile = dir.path() + "/server.key";
    WriteSelfSignedCertificate(certFile, keyFile);
    engine::Log log;
    engine::LogCapture capture(log);
    server::HttpServerOptions options;
    options.certFile = certFile;
    options.keyFile = keyFile;
    server::ServicesHttpServer server(
        std::make_shared<services::embedded::EmbeddedBackend>(dir.path() + "/services.db"),
        [] { return 0.0; }, options, log);
    ASSERT_TRUE(server.Start());
    // Also needed further down, where the plain address is made by cutting off the five characters
    // of "https".
    ASSERT_TRUE(server.Url().starts_with("https://")) << server.Url();

    // The self-signed certificate is given as the CA to verify against.
    services::remote::RemoteBackend trusting({server.Url(), 5, certFile});
    trusting.Open();
    EXPECT_FALSE(trusting.accounts().CreateGuest(0).sessionToken.empty());

    // Without the certificate as a CA the system's CAs do not vouch for it.
    services::remote::RemoteBackend untrusting({server.Url(), 5});
    EXPECT_THROW(untrusting.accounts().CreateGuest(0), services::backend::BackendUnavailable);
    // The same server over plain HTTP does not answer.
    std::string plain = "http" + server.Url().substr(5);
    // Host and port are unchanged; only the scheme differs.
    EXPECT_THROW(services::remote::RemoteBackend({plain, 5}).Open(), services::backend::BackendUnavailable);
}

}  // namespace
