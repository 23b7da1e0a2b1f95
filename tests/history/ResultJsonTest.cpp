#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStringList>

#include "history/ResultJson.h"
#include "session/SessionTexts.h"
#include "texts/PlatformTexts.h"

namespace {

QStringList Keys(const QJsonObject& object) {
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

TTransferFailure Failure(TFailureKind kind, TTextId download = otNone) {
    TTransferFailure failure;
    failure.Kind = kind;
    failure.Download = download;
    return failure;
}

} // namespace

// Each kind carries its own fields, and only those: a reader keys on them.
TEST(ResultJson, AFailureCarriesWhatItsKindCarries) {
    struct TCase {
        const char* Name;
        TTransferFailure Failure;
        QJsonObject Expected;
    };
    TTransferFailure verify = Failure(fkVerify, otCodeDownload);
    verify.Address = 0x1234;
    verify.Phase = dpCode;
    TTransferFailure checksum = Failure(fkChecksum, otCodeDownload);
    checksum.Resends = 3;
    checksum.Phase = dpLoader;
    TTransferFailure port = Failure(fkPort);
    port.Device = "/dev/ttyUSB0";
    port.Reason = "Input/output error";
    port.Address = 7;
    port.Resends = 2;
    TTransferFailure silent = Failure(fkNoResponse, otDspDownload);
    silent.Phase = dpDspPage;
    silent.Page = 2;
    const QString code = QString::fromLatin1(SourceText(otCodeDownload));
    const QString dsp = QString::fromLatin1(SourceText(otDspDownload));
    const TCase cases[] = {
        {"verify in the code",
         verify,
         {{"kind", "verify"},
          {"download", code},
          {"where", ""},
          {"image", "code"},
          {"flashTouched", true},
          {"address", 0x1234}}},
        // The flash update's texts count the loader as part of its code download.
        {"checksum in the loader",
         checksum,
         {{"kind", "checksum"},
          {"download", "Loader"},
          {"where", ""},
          {"image", "loader"},
          {"flashTouched", false},
          {"resends", 3}}},
        {"port before any download, its address and resends left out",
         port,
         {{"kind", "port"},
          {"download", ""},
          {"where", ""},
          {"image", QJsonValue()},
          {"flashTouched", false},
          {"device", "/dev/ttyUSB0"},
          {"reason", "Input/output error"}}},
        {"no response on a DSP page",
         silent,
         {{"kind", "no-response"},
          {"download", dsp},
          {"where", ""},
          {"image", "dsp page 2"},
          {"flashTouched", true}}},
    };
    for (const TCase& row : cases)
        EXPECT_EQ(FailureJson(row.Failure), row.Expected) << row.Name;
}

// The result names the command and what the operator was told, which may be
// more than the session knew (a password withdrawn says why in the front
// end); the failure and the versions only when there are some.
TEST(ResultJson, ASessionResultIsTheRecordWithWhatTheOperatorWasTold) {
    TSessionRecord record;
    record.Kind = skReadout;
    record.Port = "COM3";
    record.Device = "/dev/ttyS2";
    record.Ended = true;
    record.Result.Outcome = soWithdrawn;
    const TOperatorText told = Text(otUpdateStopped);

    const QJsonObject plain =
        SessionResultJson("versions", record, soWithdrawn, told, TTransferFailure{}, {});
    QJsonObject expected = RecordJson(record);
    expected["command"] = "versions";
    expected["text"] = QString::fromStdString(ComposeText(told));
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(plain["outcome"], "withdrawn");
    EXPECT_EQ(plain["exitCode"], static_cast<int>(ExitCodeFor(soWithdrawn)));

    const TTransferFailure failure = Failure(fkNoResponse, otCodeDownload);
    const std::vector<TVersionLine> versions{
        {Text(otControllerVersion), "controllerVersion", Text(otNotApplicable)}};
    const QJsonObject full =
        SessionResultJson("versions", record, soNoAnswer, told, failure, versions);
    EXPECT_EQ(full["outcome"], "no-answer");
    EXPECT_EQ(full["failure"], FailureJson(failure));
    EXPECT_EQ(full["versions"],
              (QJsonObject{{"controllerVersion", versions[0].ValueText().c_str()}}));
    EXPECT_EQ(Keys(full).size(), Keys(plain).size() + 2);
}

// Several radios in one: their results under "results", no text of its own.
TEST(ResultJson, ACombinedResultHoldsEveryRadiosAndNoTextOfItsOwn) {
    const QJsonArray results{ResultJson("update", soSuccess, ""),
                             ResultJson("update", soCableLost, "gone")};
    EXPECT_EQ(CombinedResultJson("update", soCableLost, results),
              (QJsonObject{{"command", "update"},
                           {"outcome", QString::fromStdString(OutcomeName(soCableLost))},
                           {"exitCode", static_cast<int>(ExitCodeFor(soCableLost))},
                           {"results", results}}));
}
