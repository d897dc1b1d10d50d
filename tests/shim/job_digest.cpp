// The window's file digest job on one file, in a process of its own so that a test can
// preload the read shim into it. Prints what the job reported: "Ok HEX", "OpenFailed"
// or "ReadFailed".
// Usage: orvanta_job_digest ROW FILE

#include "app/FileDigestJob.h"

#include <cstdio>
#include <cstdlib>

int main(int Argc, char** Argv)
{
    if (Argc != 3)
        return 2;
    const orvanta::TAlgorithmChoice* Row = orvanta::AlgorithmChoiceAt(std::atoi(Argv[1]));
    if (Row == nullptr)
        return 2;
    orvanta::TComponent Owner;
    const orvanta::TFileDigestResult Result =
        orvanta::ComputeFileDigestText(*Row->EngineClass, Row->DigestBytes, Argv[2], &Owner);
    switch (Result.Status) {
    case orvanta::TFileDigestStatus::Ok: std::printf("Ok %s\n", Result.DigestText.c_str()); break;
    case orvanta::TFileDigestStatus::OpenFailed: std::printf("OpenFailed\n"); break;
    case orvanta::TFileDigestStatus::ReadFailed: std::printf("ReadFailed\n"); break;
    }
    return 0;
}
