// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "unsharestandin.h"

#include <QFile>

namespace e2e {

namespace {

constexpr auto kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                       | QFile::ReadOther | QFile::ExeOther;

// Shell lines that refuse as the kernel does, given the call's arguments in "$*". Where the
// root is no mount point, the kernel refuses to change its propagation (EINVAL), which unshare
// does for a mount namespace (--mount, or --mount-proc, which takes one) unless told to leave it
// unchanged. The stand-in reads unshare's options roughly; what the kernel itself does there is
// seen by CI's run in a plain chroot (scripts/test-on --plain).
QByteArray Refusing(Refusal refusal)
{
    const QByteArray refuse = "echo '" + RefusalMessage(refusal).toLatin1() + "' >&2; exit 1";
    switch (refusal) {
    case Refusal::RootNoMountPoint:
        return "case \" $* \" in\n*\" --propagation unchanged \"* | *\" --propagation=unchanged \"*) ;;\n"
               "*\" --mount\"* | *\" -m \"*) "
               + refuse + " ;;\nesac";
    case Refusal::NoUserNamespace:
        return "case \" $* \" in *\" --user \"*) " + refuse + " ;;\nesac";
    case Refusal::NoNamespace:
        return refuse;
    }
    return {};
}

} // namespace

QString RefusalMessage(Refusal refusal)
{
    return refusal == Refusal::RootNoMountPoint
               ? QStringLiteral("unshare: cannot change root filesystem propagation: Invalid argument")
               : QStringLiteral("unshare: unshare failed: Operation not permitted");
}

UnshareStandIn::UnshareStandIn(Refusal refusal)
{
    QFile script(folder_.filePath(QStringLiteral("unshare")));
    QFile calls(script.fileName() + QStringLiteral(".calls"));
    written_ = folder_.isValid() && script.open(QIODevice::WriteOnly) && calls.open(QIODevice::WriteOnly)
               && script.write("#!/bin/sh\necho \"$*\" >>\"$0.calls\"\n" + Refusing(refusal)
                               + "\nexec /usr/bin/unshare \"$@\"\n")
                      > 0
               && script.flush() && QFile::setPermissions(folder_.path(), kOpen) && script.setPermissions(kOpen)
               && calls.setPermissions(kOpen | QFile::WriteGroup | QFile::WriteOther);
}

QByteArray UnshareStandIn::calls() const
{
    QFile calls(folder_.filePath(QStringLiteral("unshare.calls")));
    return calls.open(QIODevice::ReadOnly) ? calls.readAll() : QByteArray();
}

QString UnshareStandIn::copy(const QString &file, const QString &name) const
{
    const QString copied = folder_.filePath(name);
    return QFile::copy(file, copied) && QFile::setPermissions(copied, kOpen) ? copied : QString();
}

} // namespace e2e
