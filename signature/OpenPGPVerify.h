#pragma once

#include "signature/ListSignature.h"

#include <string>
#include <string_view>

// The OpenPGP check itself, through GPGME where the build has it and a stand-in that checks
// nothing where it has not.

extern const bool OpenPGPVerifyBuilt;

// Sets GPGME up once; call it on the program's first thread before others may check.
void PrepareOpenPGP();

// Checks signature over signedText (a detached signature) or, with plaintext given, the
// clear-signed block signature (plaintext receives GnuPG's signed text). Sets result's State,
// UserId, Fingerprint, Validity and Reason; never raises.
void VerifyOpenPGP(std::string_view signature, std::string_view signedText, std::string* plaintext,
                   TListSignature& result);
