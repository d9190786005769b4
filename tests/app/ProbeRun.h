#pragma once

// Runs start_probe (a second copy of the program, see start_probe.cpp) and collects what it says:
// every error it would have shown is a line "ERROR: ..." of its output.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct ProbeRun
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QStringList errors;
    QString output;
};

inline QString startProbe()
{
    return qEnvironmentVariable("TRIVELNIK_START_PROBE");
}

// `wrapper` runs the probe through another program (a changed user, a mount namespace): its
// arguments come first, then the probe and `args`. `probe` is a copy of the probe to run instead.
inline ProbeRun runProbe(const QStringList& args,
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                         const QStringList& wrapper = {}, const QString& probe = startProbe())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (wrapper.isEmpty())
        p.start(probe, args);
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{probe} + args);
    EXPECT_TRUE(p.waitForFinished(120000)) << "the second copy hangs";
    ProbeRun r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : r.output.split('\n'))
        if (line.startsWith("ERROR: "))
            r.errors << line.mid(7);
    r.output += QString::fromUtf8(p.readAllStandardError());
    return r;
}
