#pragma once
// The class being shown, as the certificates take it.
#include "competition/data.h"
#include "records/certificates.h"

// Participants 1..iDriverCount and heats 1..iHeatCount of the class; a slot whose lap list was
// never made has no laps.
CertificateClass CertificateClassOf(const CompetitionClassRecord& c);

// gClasses(gCurrentClass); an empty class when the number is outside.
class CompetitionCertificates : public CertificateSource {
 public:
  CertificateClass CurrentClass() override;
};
