// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A stand-in for unshare that refuses as the kernel refuses it somewhere, to show how the tests
// fare there without changing the machine for anyone else.
namespace e2e {

// Where the kernel refuses what unshare asks.
enum class Refusal {
    // The root is no mount point (a plain chroot): a mount namespace whose mounts are made
    // private, slave or shared, as unshare does unless told to leave them unchanged.
    RootNoMountPoint,
    // No user namespace for an ordinary user (a chroot, AppArmor, user.max_user_namespaces=0).
    NoUserNamespace,
    // No namespace even for root (a container).
    NoNamespace,
};

// What unshare says when the kernel refuses it so.
QString RefusalMessage(Refusal refusal);

// An unshare in a folder of its own, to go first on a PATH, that refuses so and hands every
// other call to the real one, noting each call's arguments on a line. The folder is open to
// every user, for a test that runs as another.
class UnshareStandIn
{
public:
    explicit UnshareStandIn(Refusal refusal);

    // The folder it is in; empty if it could not be written.
    QString folder() const { return written_ ? folder_.path() : QString(); }
    // The arguments of the calls so far, one call a line.
    QByteArray calls() const;
    // A copy of the file in the folder under the name, open to every user as well; its path,
    // empty if it could not be made.
    QString copy(const QString &file, const QString &name) const;

private:
    QTemporaryDir folder_;
    bool written_ = false;
};

} // namespace e2e
