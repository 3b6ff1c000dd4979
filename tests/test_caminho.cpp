// The path reader over vexa.ini: every key in both modes, the fallbacks, the folders it makes
// sure of, and what odd or missing configuration gives.
#include "testenv.h"

#include "platform/errors.h"

#include <QDir>
#include <QTest>

// Each slot makes a fresh TestEnv, so the ini it writes lives in its own folder, and Busca_caminho
// reads that folder's ini.
class TestCaminho : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the ini lines, a key and the expected path; an empty list means no ini file
    // is written at all.
    void paths_data() {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Local mode has no Servidor key. In the rows below, A steps back in years: DA is 2012,
        // DA2 and BA2 are 2011, B3A is 2010, and DA0 stays at 2013.
        const QStringList local = {"Ano=2013", "Caminho_Base_Dados=C:\\VEXA_8\\Cliente\\"};
        QTest::newRow("local D") << local << "D" << "C:\\VEXA_8\\Cliente\\ARQ2013\\";
        QTest::newRow("local d small") << local << "d" << "C:\\VEXA_8\\Cliente\\ARQ2013\\";
        QTest::newRow("local B") << local << "B" << "C:\\VEXA_8\\Cliente\\ARQ2013\\";
        QTest::newRow("local BK") << local << "BK" << "C:\\VEXA_8\\Cliente\\ARQ2013\\";
        QTest::newRow("local TD") << local << "TD" << "C:\\VEXA_8\\TABDEF\\";
        QTest::newRow("local EXE") << local << "EXE" << "C:\\VEXA_8\\";
        QTest::newRow("local DA") << local << "DA" << "C:\\VEXA_8\\Cliente\\ARQ2012\\";
        QTest::newRow("local DA2") << local << "DA2" << "C:\\VEXA_8\\Cliente\\ARQ2011\\";
        QTest::newRow("local DA0") << local << "DA0" << "C:\\VEXA_8\\Cliente\\ARQ2013\\";
        QTest::newRow("local BA") << local << "BA" << "C:\\VEXA_8\\Cliente\\ARQ2012\\";
        QTest::newRow("local B3A") << local << "B3A" << "C:\\VEXA_8\\Cliente\\ARQ2010\\";
        QTest::newRow("local B2AX") << local << "B2AX" << "C:\\VEXA_8\\Cliente\\ARQ2011\\";
        QTest::newRow("local AP") << local << "AP" << "C:\\VEXA_8\\Cliente\\";
        // In local mode TB, BKA and any unknown key all give the TABDEF folder.
        QTest::newRow("local TB is tables") << local << "TB" << "C:\\VEXA_8\\TABDEF\\";
        QTest::newRow("local BKA is tables") << local << "BKA" << "C:\\VEXA_8\\TABDEF\\";
        QTest::newRow("local unknown is tables") << local << "ZZ" << "C:\\VEXA_8\\TABDEF\\";
        QTest::newRow("root without VEXA_8")
            << QStringList{"Ano=2013", "Caminho_Base_Dados=C:\\Dados\\"} << "TD" << "C:\\Dados\\TABDEF\\";
        // The VEXA_8 part is matched ignoring case and comes back in capitals, while the part
        // before it keeps its letters.
        QTest::newRow("root small letters")
            << QStringList{"Ano=2013", "Caminho_Base_Dados=c:\\vexa_8\\cliente\\"} << "EXE" << "c:\\VEXA_8\\";
        // A root without a final backslash gets one before TABDEF.
        QTest::newRow("root without separator")
            << QStringList{"Ano=2013", "Caminho_Base_Dados=C:\\Dados"} << "TD" << "C:\\Dados\\TABDEF\\";

        // Server on Linux: B keys put the server name and a colon before the server's path and use
        // '/', while D keys go to Diretorio_Servidor, this machine's folder, with '\'.
        const QStringList onLinux = {"Ano=2013", "Servidor=srv", "SO_Servidor=LINUX", "Caminho_Base_Dados=/opt/dados/",
                                   "Diretorio_Servidor=Z:\\"};
        QTest::newRow("server B") << onLinux << "B" << "srv:/opt/dados/ARQ2013/";
        QTest::newRow("server D") << onLinux << "D" << "Z:\\ARQ2013\\";
        QTest::newRow("server TD") << onLinux << "TD" << "Z:\\TABDEF\\";
        // BK gives the server's folder without the server prefix; BKA is the year before and BKT
        // its TEMP.
        QTest::newRow("server BK") << onLinux << "BK" << "/opt/dados/ARQ2013/";
        QTest::newRow("server BA2") << onLinux << "BA2" << "srv:/opt/dados/ARQ2011/";
        QTest::newRow("server DA") << onLinux << "DA" << "Z:\\ARQ2012\\";
        QTest::newRow("server B4A") << onLinux << "B4A" << "srv:/opt/dados/ARQ2009/";
        QTest::newRow("server BKA") << onLinux << "BKA" << "/opt/dados/ARQ2012/";
        QTest::newRow("server BKT") << onLinux << "BKT" << "/opt/dados/ARQ2013/TEMP/";
        QTest::newRow("server DF") << onLinux << "DF" << "Z:\\FOTOS\\";
        QTest::newRow("server AP") << onLinux << "AP" << "Z:\\";
        QTest::newRow("server EXE") << onLinux << "EXE" << "Z:\\";
        // Unlike local mode, an unknown key gives an empty path on a server.
        QTest::newRow("server unknown is empty") << onLinux << "ZZ" << "";
        // Lowercase "linux" does not count as Linux, so the separator appended is a backslash.
        QTest::newRow("onLinux small letters keeps backslash")
            << QStringList{"Ano=2013", "Servidor=srv", "SO_Servidor=linux", "Caminho_Base_Dados=D:\\dados\\"} << "B"
            << "srv:D:\\dados\\ARQ2013\\";
        // On a Windows server TD comes from Diretorio_Servidor, a UNC path, going up to the VEXA_8
        // folder inside it.
        QTest::newRow("windows server")
            << QStringList{"Ano=2013", "Servidor=srv", "Caminho_Base_Dados=D:\\VEXA_8\\Cliente\\",
                           "Diretorio_Servidor=\\\\srv\\VEXA_8\\Cliente\\"}
            << "TD" << "\\\\srv\\VEXA_8\\TABDEF\\";
        // A TABDEF folder of blanks counts as not set, so TD falls back to Diretorio_Servidor.
        QTest::newRow("blank TABDEF folder falls back")
            << QStringList{"Ano=2013", "Servidor=srv", "Diretorio_Servidor=Z:\\VEXA_8\\Cli\\",
                           "Diretorio_Servidor_TABDEF=   "}
            << "TD" << "Z:\\VEXA_8\\TABDEF\\";
        QTest::newRow("TABDEF folder of its own")
            << QStringList{"Ano=2013", "Servidor=srv", "Diretorio_Servidor=Z:\\",
                           "Diretorio_Servidor_TABDEF=Y:\\VEXA_8\\x\\"}
            << "TD" << "Y:\\VEXA_8\\TABDEF\\";
        // TB uses ServidorTABDEF and Caminho_Base_Dados_TABDEF, and this row and the next show
        // that a final '/' makes no difference.
        QTest::newRow("TB with separator")
            << QStringList{"Ano=2013", "Servidor=srv", "ServidorTABDEF=tabserver", "SO_Servidor=LINUX",
                           "Caminho_Base_Dados_TABDEF=/opt/tab/"}
            << "TB" << "tabserver:/opt/tab/TABDEF/";
        QTest::newRow("TB without separator")
            << QStringList{"Ano=2013", "Servidor=srv", "ServidorTABDEF=tabserver", "SO_Servidor=LINUX",
                           "Caminho_Base_Dados_TABDEF=/opt/tab"}
            << "TB" << "tabserver:/opt/tab/TABDEF/";
        // With neither TABDEF key, TB uses Servidor and the VEXA_8 root of Caminho_Base_Dados.
        QTest::newRow("TB falls back to server and root")
            << QStringList{"Ano=2013", "Servidor=srv", "Caminho_Base_Dados=D:\\VEXA_8\\Cliente\\"} << "TB"
            << "srv:D:\\VEXA_8\\TABDEF\\";
        // BF needs no Ano. A path ending in a separator is a folder and gets FOTOS and
        // VEXAFOTOS.FDB appended, while a path naming a file is used as it is.
        QTest::newRow("BF folder")
            << QStringList{"Servidor=srv", "ServidorFOTOS=fotos", "SO_Servidor=LINUX", "Caminho_Base_Fotos=/f/"} << "BF"
            << "fotos:/f/FOTOS/VEXAFOTOS.FDB";
        QTest::newRow("BF file")
            << QStringList{"Servidor=srv", "ServidorFOTOS=fotos", "Caminho_Base_Fotos=D:\\f\\Minhas.fdb"} << "BF"
            << "fotos:D:\\f\\Minhas.fdb";
        // BKF is the same as BF without the server prefix.
        QTest::newRow("BKF folder")
            << QStringList{"Servidor=srv", "Caminho_Base_Fotos=D:\\f\\"} << "BKF" << "D:\\f\\FOTOS\\VEXAFOTOS.FDB";
        QTest::newRow("missing ini: D") << QStringList() << "D" << "ARQ\\";
        QTest::newRow("missing ini: B") << QStringList() << "B" << "ARQ\\";
        QTest::newRow("missing ini: TD") << QStringList() << "TD" << "\\TABDEF\\";
    }
    void paths() {
        QFETCH(QStringList, ini);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestEnv env;
        // The constructor already pointed the executable folder at the empty case folder, so a row
        // without lines reads no ini at all.
        if (!ini.isEmpty()) env.writeIni(ini);
        QCOMPARE(Busca_caminho(key), expected);
    }

    void iniReaderIsForgiving() {
        TestEnv env;
        QFile f(env.root() + "vexa.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The reader has to skip comments, lines without '=', a key that is empty and sections
        // other than VEXA; it matches the section and keys ignoring case and blanks, and keeps the
        // comma in the value. Ano=1999 in [outra] must not count: 2014 comes from the padded ano
        // key.
        f.write("; comentario\r\n[outra]\r\nAno=1999\r\nlixo sem igual\r\n[ vexa ]\r\n  ano =  2014  \r\n"
                "=sem chave\r\nCaminho_Base_Dados=C:\\a,b\\\r\nServidor=\r\n");
        f.close();
        QCOMPARE(Busca_caminho("D"), QStringLiteral("C:\\a,b\\ARQ2014\\"));
        // An empty value comes back empty; the default "x" is not used.
        QCOMPARE(LeConfiguracao("Servidor", "x"), QString());
        // The file is read afresh on every call.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Lines ended by LF alone are accepted too.
        f.write("[VEXA]\nAno=2015\nCaminho_Base_Dados=E:\\\n");
        f.close();
        QCOMPARE(Busca_caminho("D"), QStringLiteral("E:\\ARQ2015\\"));
    }

    // The root is found in the folder as written, accented letters before it included (vexa.ini is ANSI).
    void rootAfterAccentedLetters() {
        TestEnv env;
        QFile f(env.root() + "vexa.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=C:\\Stra\xDF"
                "e\\Jo\xE3o\\vexa_8\\Cliente\\\r\n");
        f.close();
        // The lowercase vexa_8 comes back as VEXA_8, and the letters before it are kept as the
        // file wrote them.
        QCOMPARE(Busca_caminho("EXE"), QString::fromUtf8("C:\\Straße\\João\\VEXA_8\\"));
        QCOMPARE(Busca_caminho("TD"), QString::fromUtf8("C:\\Straße\\João\\VEXA_8\\TABDEF\\"));
        // A file saved as UTF-8 with its mark reads as UTF-8.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xEF\xBB\xBF[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=C:\\Jo\xC3\xA3o\\VEXA_8\\C\\\r\n");
        f.close();
        QCOMPARE(Busca_caminho("EXE"), QString::fromUtf8("C:\\João\\VEXA_8\\"));
    }

    // An accented folder reads the same from a vexa.ini in Windows-1252, in UTF-8 with its mark and in
    // UTF-8 without it (as the editors of Linux save it); a Windows-1252 text whose bytes happen to look
    // like UTF-8 in part stays Windows-1252.
    void iniEncodings_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("pasta");
        const QByteArray cp1252 = "[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/dados/S\xE3o Jo\xE3o/\r\n";
        const QByteArray utf8 = "[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/dados/S\xC3\xA3o Jo\xC3\xA3o/\r\n";
        // The year folder is joined with a backslash even after a root that ends in '/'.
        const QString saoJoao = QString::fromUtf8("/dados/São João/ARQ2013\\");
        QTest::newRow("Windows-1252") << cp1252 << saoJoao;
        QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + utf8 << saoJoao;
        QTest::newRow("UTF-8 without mark") << utf8 << saoJoao;
        // "Ã£" in Windows-1252 is the UTF-8 of "ã", but "é" after it is no UTF-8.
        QTest::newRow("Windows-1252 that looks like UTF-8 in part")
            << QByteArray("[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/d/\xC3\xA3\xE9/\r\n")
            << QString::fromUtf8("/d/Ã£é/ARQ2013\\");
        // A two-byte form of a one-byte character is refused as UTF-8, so the whole file is read
        // as Windows-1252.
        QTest::newRow("overlong UTF-8 form is no UTF-8")
            << QByteArray("[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/d/\xC0\xAF/\r\n")
            << QString::fromUtf8("/d/À¯/ARQ2013\\");
    }
    void iniEncodings() {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, pasta);
        TestEnv env;
        // writeIni points the executable folder at the case folder; the raw bytes then replace the
        // file it wrote.
        env.writeIni({});
        QFile f(env.root() + "vexa.ini");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        f.close();
        QCOMPARE(Busca_caminho("D"), pasta);
    }

    // A folder of this machine written relative is taken from the program's folder (where vexa.ini
    // lies), not from the folder the program was started from; a server's folder goes to it as written.
    void relativeFolders_data() {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // %1: the program's folder, the Windows way
        // A relative root, with or without ".\", becomes the program's folder in Windows form
        // followed by the written path, and ".\" itself is dropped.
        QTest::newRow("local D") << QStringList{"Ano=2013", "Caminho_Base_Dados=dados\\"} << "D"
                                 << "%1dados\\ARQ2013\\";
        QTest::newRow("local B") << QStringList{"Ano=2013", "Caminho_Base_Dados=.\\dados\\"} << "B"
                                 << "%1dados\\ARQ2013\\";
        QTest::newRow("local parent folder")
            << QStringList{"Ano=2013", "Caminho_Base_Dados=..\\VEXA_8\\Cliente\\"} << "TD"
            << "%1..\\VEXA_8\\TABDEF\\";
        // A server's root comes back relative as written, with the server prefix.
        QTest::newRow("server's folder untouched")
            << QStringList{"Ano=2013", "Servidor=srv", "SO_Servidor=LINUX", "Caminho_Base_Dados=dados/",
                           "Diretorio_Servidor=Z:\\"}
            << "B"
            << "srv:dados/ARQ2013/";
        // In server mode Diretorio_Servidor, a folder of this machine, is also taken from the
        // program's folder.
        QTest::newRow("server mode, this machine's folder")
            << QStringList{"Ano=2013", "Servidor=srv", "Caminho_Base_Dados=D:\\dados\\",
                           "Diretorio_Servidor=dados\\"}
            << "D"
            << "%1dados\\ARQ2013\\";
        QTest::newRow("drive stays") << QStringList{"Ano=2013", "Caminho_Base_Dados=C:\\Dados\\"} << "D"
                                     << "C:\\Dados\\ARQ2013\\";
    }
    void relativeFolders() {
        QFETCH(QStringList, ini);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestEnv env;
        env.writeIni(ini);
        QString programa = env.root();
        // The parent-folder row expects "..\" resolved: for a case folder /tmp/w/case-ab12/ the
        // program part becomes /tmp/w/, and "..\" leaves the pattern.
        if (expected.contains("%1..\\")) {
            // One folder up from the program's.
            programa = QDir::cleanPath(env.root() + "..") + "/";
            expected.replace("%1..\\", "%1");
        }
        // The program's folder is turned to backslashes to match the result, so /tmp/w/case-ab12/
        // becomes \tmp\w\case-ab12\.
        QCOMPARE(Busca_caminho(key), expected.arg(programa.replace('/', '\\')));
    }

    // Keys with a year offset read the year and the text after the A as integers, and a failure
    // raises an AppError that quotes the text that failed.
    void offsetYearNeedsIntegers_data() {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("year not a number") << "20x3"
                                           << "DA"
                                           << "'20x3' não é um valor inteiro válido.";
        QTest::newRow("empty year") << ""
                                    << "BA"
                                    << "'' não é um valor inteiro válido.";
        // DAX: the year is fine, but the 'X' after the A is not a number.
        QTest::newRow("rest not a number") << "2013"
                                           << "DAX"
                                           << "'X' não é um valor inteiro válido.";
    }
    void offsetYearNeedsIntegers() {
        QFETCH(QString, ano);
        QFETCH(QString, key);
        QFETCH(QString, message);
        TestEnv env;
        env.writeIni({"Ano=" + ano, "Caminho_Base_Dados=C:\\x\\"});
        try {
            // Getting past this call means no exception was raised, which fails the row.
            Busca_caminho(key);
            QFAIL("expected a conversion error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        // Keys without an offset do not read the year as a number.
        QCOMPARE(Busca_caminho("D"), "C:\\x\\ARQ" + ano + "\\");
    }

    // Some keys make their folder as they return it: BKAD, DE, RTM, DI, TPB and BKAB. The returned
    // path uses backslashes, while the folder is checked with '/'.
    void ensuredFolders() {
        TestEnv env;
        const QString base = env.root();
        env.writeIni({"Ano=2013", "Caminho_Base_Dados=" + base});
        // ARQ2013 is made by hand because only one level is created, as the end of this test
        // shows.
        QVERIFY(QDir().mkpath(base + "ARQ2013"));
        // BKAD gives BCK under the configured year, 2013, not under the year before.
        QCOMPARE(Busca_caminho("BKAD"), base + "ARQ2013\\BCK\\");
        QVERIFY(QDir(base + "ARQ2013/BCK").exists());
        QCOMPARE(Busca_caminho("DE"), base + "ARQ2013\\EXPORTA\\");
        QVERIFY(QDir(base + "ARQ2013/EXPORTA").exists());
        // RTM sits beside the year folders, directly under the root.
        QCOMPARE(Busca_caminho("RTM"), base + "RTM\\");
        QVERIFY(QDir(base + "RTM").exists());
        // D, B and TD never create a folder.
        Busca_caminho("D");
        Busca_caminho("TD");
        QVERIFY(!QDir(base + "TABDEF").exists());
        QCOMPARE(Busca_caminho("DI"), base + "ARQ2013\\IMPORTA\\");
        QVERIFY(QDir(base + "ARQ2013/IMPORTA").exists());
        // Server mode: the folder is made on this machine, the path returned is the server's.
        env.writeIni({"Ano=2013", "Servidor=srv", "SO_Servidor=LINUX", "Caminho_Base_Dados=/opt/dados/",
                      "Diretorio_Servidor=" + base});
        // In server mode the server's path comes back, but the folder is made under
        // Diretorio_Servidor, here the case folder.
        QCOMPARE(Busca_caminho("TPB"), QStringLiteral("/opt/dados/ARQ2013/TEMP/"));
        QVERIFY(QDir(base + "ARQ2013/TEMP").exists());
        // With BCK removed, BKAB must make it again locally while it returns the server's path.
        QVERIFY(QDir().rmdir(base + "ARQ2013/BCK"));
        QCOMPARE(Busca_caminho("BKAB"), QStringLiteral("/opt/dados/ARQ2013/BCK/"));
        QVERIFY(QDir(base + "ARQ2013/BCK").exists());
        QCOMPARE(Busca_caminho("TPD"), base + "ARQ2013\\TEMP\\");
        // A folder that is a symbolic link to a folder not made yet is made where the link leads.
        QVERIFY(QDir().mkpath(base + "alvo"));
        QVERIFY(QDir().rmdir(base + "ARQ2013/EXPORTA"));
        // EXPORTA becomes a link to a target that does not exist yet; the call must create the
        // target and leave the link in place.
        QVERIFY(QFile::link(base + "alvo/EXP", base + "ARQ2013/EXPORTA"));
        QCOMPARE(Busca_caminho("DE"), base + "ARQ2013\\EXPORTA\\");
        QVERIFY(QDir(base + "alvo/EXP").exists());
        QVERIFY(QFileInfo(base + "ARQ2013/EXPORTA").isSymLink());
        // One level only: a missing parent is an error with the folder in the message.
        env.writeIni({"Ano=2014", "Caminho_Base_Dados=" + base});
        try {
            Busca_caminho("TPD");
            QFAIL("expected an error");
        } catch (const AppError& e) {
            // The message names the folder in '/' form with a final '/'.
            QCOMPARE(e.message(), "Não é possível criar o diretório: " + base + "ARQ2014/TEMP/");
        }
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCaminho)
#include "test_caminho.moc"
