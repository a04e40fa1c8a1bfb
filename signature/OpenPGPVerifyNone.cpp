/*
 * Used by builds without GPGME: preparing does nothing, and every check answers NotChecked with a
 * reason for a person.
 */
#include "signature/OpenPGPVerify.h"

const bool OpenPGPVerifyBuilt = false;

void PrepareOpenPGP() {}

void VerifyOpenPGP(std::string_view, std::string_view, std::string*, TListSignature& result) {
    result.State = TSignatureState::NotChecked;
    result.Reason = "this build cannot check OpenPGP signatures";
}
