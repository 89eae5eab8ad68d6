// The files orbix-gateway reads besides its JSON, as the program meets them: a
// configuration that never ends or is too large, a password file that is no small
// regular file or that every user may read; at --check (exit 2 for the configuration,
// 1 for what the start would fail on) and at the start itself. And `orbix gateway`,
// which is the same program.
#include "storage/datadirectory.h"
#include "tests/programrun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 30000;

// The gateway's log as a file gets it, without the time stamp that starts each line.
QString untimed(const QString &log)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "),
                                          QRegularExpression::MultilineOption);
    return QString(log).remove(stamp);
}
constexpr int kMaxConfigBytes = 1048576; // the bounds docs/gateway.md gives
constexpr int kMaxPasswordBytes = 4096;

// A configuration of one line that never answers and a broker that is not there: the
// gateway starts all the same and keeps trying. passwordFile: none when empty.
QByteArray configuration(const QTemporaryDir &dir, const QString &passwordFile = {})
{
    QJsonObject mqtt {{"url", "mqtt://127.0.0.1:1"}, {"outbox", dir.filePath("outbox")}};
    if (!passwordFile.isEmpty()) {
        mqtt.insert("username", "plant");
        mqtt.insert("passwordFile", passwordFile);
    }
    const QJsonObject line {{"name", "A"}, {"port", "tcp://127.0.0.1:1"}, {"addresses", "1"}};
    return QJsonDocument(QJsonObject {{"format", "orbix-gateway"}, {"version", 1}, {"name", "plant"},
                                      {"mqtt", mqtt}, {"lines", QJsonArray {line}}})
        .toJson();
}

ProgramRun gateway(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(ORBIX_GATEWAY), args);
    p.closeWriteChannel();
    return waitForProgram(p, kWaitMs);
}

ProgramRun orbixGateway(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(ORBIX_CLI), QStringList {"gateway"} + args);
    p.closeWriteChannel();
    return waitForProgram(p, kWaitMs);
}

// The password file of a row: a given path, a directory, none, or size bytes with mode.
QString passwordFile(const QTemporaryDir &dir, const QString &given, int size, int mode)
{
    if (!given.isEmpty())
        return given;
    const QString path = dir.filePath("password");
    if (size == -1)
        QDir(dir.path()).mkdir("password");
    if (size < 0)
        return path;
    if (!DataDirectory::writeFile(path, QByteArray(size, 'p')) || chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0)
        return {};
    return path;
}

} // namespace

class TestGatewayConfig : public QObject
{
    Q_OBJECT

private slots:
    void configFileBounded_data();
    void configFileBounded();
    void passwordFileAtCheck_data();
    void passwordFileAtCheck();
    void passwordFileAtStart_data();
    void passwordFileAtStart();
    void urlPasswordNeverShown();
    void orbixGatewayIsTheProgram_data();
    void orbixGatewayIsTheProgram();
    void orbixGatewayStopsAsTheProgram();
};

void TestGatewayConfig::configFileBounded_data()
{
    QTest::addColumn<QString>("given"); // empty: a generated file of size bytes
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("code");
    QTest::newRow("endless device") << "/dev/zero" << 0 << 2;
    QTest::newRow("one byte past 1 MiB") << "" << kMaxConfigBytes + 1 << 2;
    QTest::newRow("1 MiB") << "" << kMaxConfigBytes << 0;
}

// The file is read one byte past the bound at most: /dev/zero is refused at once, not
// after gigabytes.
void TestGatewayConfig::configFileBounded()
{
    QFETCH(QString, given);
    QFETCH(int, size);
    QFETCH(int, code);
    QTemporaryDir dir;
    QString path = given;
    if (path.isEmpty()) {
        path = dir.filePath("gateway.json");
        QByteArray json = configuration(dir);
        json.append(QByteArray(size - json.size(), ' ')); // still the valid file, padded
        QVERIFY(DataDirectory::writeFile(path, json));
    }
    const ProgramRun r = gateway({"--check", "--config", path});
    QVERIFY(r.finished);
    QCOMPARE(r.code, code);
    const QString refused = QString("orbix-gateway: %1: larger than 1048576 bytes: not a gateway configuration\n").arg(path);
    QCOMPARE(r.err.startsWith(refused), code == 2);
    QCOMPARE(r.err.isEmpty(), code == 0);
}

void TestGatewayConfig::passwordFileAtCheck_data()
{
    QTest::addColumn<QString>("given"); // empty: generated as size and mode say
    QTest::addColumn<int>("size");      // -1: a directory; -2: none
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said"); // %1: the file; the whole of stderr
    const QString notRegular = "orbix-gateway: mqtt.passwordFile %1: not a regular file\n";
    const QString warned = "warning: mqtt.passwordFile %1: every user of the machine may read it (chmod o-r)\n";
    QTest::newRow("endless device") << "/dev/zero" << 0 << 0 << 1 << notRegular;
    QTest::newRow("a directory") << "" << -1 << 0 << 1 << notRegular;
    QTest::newRow("missing") << "" << -2 << 0 << 1 << "orbix-gateway: mqtt.passwordFile %1: No such file or directory\n";
    QTest::newRow("one byte past 4 KiB") << "" << kMaxPasswordBytes + 1 << 0600 << 1
                                         << "orbix-gateway: mqtt.passwordFile %1: larger than 4096 bytes: not a password\n";
    QTest::newRow("4 KiB, the service's own") << "" << kMaxPasswordBytes << 0600 << 0 << "";
    QTest::newRow("readable by its group") << "" << 8 << 0640 << 0 << "";
    QTest::newRow("readable by every user") << "" << 8 << 0644 << 0 << warned;
}

// --check judges the password file as the start does, with the start's exit status.
void TestGatewayConfig::passwordFileAtCheck()
{
    QFETCH(QString, given);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString password = passwordFile(dir, given, size, mode);
    QVERIFY(!password.isEmpty());
    QVERIFY(DataDirectory::writeFile(dir.filePath("gateway.json"), configuration(dir, password)));
    const ProgramRun r = gateway({"--check", "--config", dir.filePath("gateway.json")});
    QVERIFY(r.finished);
    QTEST(r.code, "code");
    QCOMPARE(untimed(r.err), said.isEmpty() ? QString() : said.arg(password));
}

void TestGatewayConfig::passwordFileAtStart_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("failure"); // %1: the file; empty: it starts
    QTest::addColumn<int>("warnings");
    QTest::newRow("endless device") << "/dev/zero" << 0 << 0 << "error: mqtt.passwordFile %1: not a regular file\n" << 0;
    QTest::newRow("one byte past 4 KiB") << "" << kMaxPasswordBytes + 1 << 0600
                                         << "error: mqtt.passwordFile %1: larger than 4096 bytes: not a password\n" << 0;
    QTest::newRow("the service's own") << "" << 8 << 0600 << "" << 0;
    QTest::newRow("readable by every user") << "" << 8 << 0644 << "" << 1;
}

// The start refuses what --check refuses, and warns once of a file every user may read.
void TestGatewayConfig::passwordFileAtStart()
{
    QFETCH(QString, given);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(QString, failure);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    const QString password = passwordFile(dir, given, size, mode);
    QVERIFY(!password.isEmpty());
    QVERIFY(DataDirectory::writeFile(dir.filePath("gateway.json"), configuration(dir, password)));
    QProcess p;
    p.start(QStringLiteral(ORBIX_GATEWAY), {"--config", dir.filePath("gateway.json")});
    QByteArray err;
    const bool settled = QTest::qWaitFor([&] {
        err += p.readAllStandardError();
        return p.state() == QProcess::NotRunning || err.contains("polling 1 devices");
    }, kWaitMs);
    const bool running = p.state() != QProcess::NotRunning;
    if (running) {
        kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(kWaitMs));
    }
    err += p.readAllStandardError();
    QVERIFY(settled);
    QCOMPARE(running, failure.isEmpty());
    QCOMPARE(p.exitCode(), failure.isEmpty() ? 0 : 1);
    if (!failure.isEmpty())
        QVERIFY2(err.endsWith(failure.arg(password).toUtf8()), err.constData());
    QCOMPARE(QString::fromUtf8(err).count(" every user of the machine may read it"), warnings);
}

// The program's own line about a URL with credentials, at --check and at a start: the
// key named, the password nowhere (the table of tst_gateway has the other URLs).
void TestGatewayConfig::urlPasswordNeverShown()
{
    QTemporaryDir dir;
    for (const QString url : {"mqtt://plant:s3cr3t@127.0.0.1:1", "mqtt://plant:s3cr3t@127.0.0.1:99999"}) {
        QJsonObject o = QJsonDocument::fromJson(configuration(dir)).object();
        o.insert("mqtt", QJsonObject {{"url", url}});
        QVERIFY(DataDirectory::writeFile(dir.filePath("gateway.json"), QJsonDocument(o).toJson()));
        for (const QStringList &check : {QStringList {"--check"}, QStringList {}}) {
            const ProgramRun r = gateway(check + QStringList {"--config", dir.filePath("gateway.json")});
            QVERIFY(r.finished);
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.startsWith(QString("orbix-gateway: %1: 'mqtt.url' must not hold a user or password: give them as "
                                              "'mqtt.username' and 'mqtt.passwordFile'\n")
                                          .arg(dir.filePath("gateway.json"))),
                     qPrintable(r.err));
            QVERIFY2(!r.err.contains("s3cr3t"), qPrintable(r.err));
        }
    }
}

void TestGatewayConfig::orbixGatewayIsTheProgram_data()
{
    QTest::addColumn<QStringList>("args"); // %1: a configuration that starts, %2: its password file
    QTest::addColumn<int>("code");
    QTest::newRow("version") << QStringList {"--version"} << 0;
    QTest::newRow("help") << QStringList {"--help"} << 0;
    QTest::newRow("no configuration") << QStringList {} << 2;
    QTest::newRow("a configuration that is none") << QStringList {"--check", "--config", "/dev/zero"} << 2;
    QTest::newRow("a configuration taken") << QStringList {"--check", "--config", "%1"} << 0;
    QTest::newRow("its password file missing") << QStringList {"--check", "--config", "%2"} << 1;
}

// Every option, message and exit status the same, word for word.
void TestGatewayConfig::orbixGatewayIsTheProgram()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString taken = dir.filePath("gateway.json");
    const QString withoutPassword = dir.filePath("without-password.json");
    QVERIFY(DataDirectory::writeFile(taken, configuration(dir)));
    QVERIFY(DataDirectory::writeFile(withoutPassword, configuration(dir, dir.filePath("absent"))));
    args.replaceInStrings("%1", taken).replaceInStrings("%2", withoutPassword);
    const ProgramRun program = gateway(args);
    const ProgramRun alias = orbixGateway(args);
    QCOMPARE(program.code, code);
    QCOMPARE(alias.code, program.code);
    QCOMPARE(alias.out, program.out);
    QCOMPARE(alias.err, program.err);
}

// The process orbix started is the gateway itself: a service's SIGTERM stops it cleanly.
void TestGatewayConfig::orbixGatewayStopsAsTheProgram()
{
    QTemporaryDir dir;
    QVERIFY(DataDirectory::writeFile(dir.filePath("gateway.json"), configuration(dir)));
    QProcess p;
    p.start(QStringLiteral(ORBIX_CLI), {"gateway", "--config", dir.filePath("gateway.json")});
    QByteArray err;
    QVERIFY(QTest::qWaitFor([&] {
        err += p.readAllStandardError();
        return p.state() == QProcess::NotRunning || err.contains("polling 1 devices");
    }, kWaitMs));
    QCOMPARE(p.state(), QProcess::Running);
    kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(kWaitMs));
    err += p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(err.contains("stopping"), err.constData());
}

QTEST_GUILESS_MAIN(TestGatewayConfig)
#include "tst_gatewayconfig.moc"
