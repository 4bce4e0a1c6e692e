#!/usr/bin/env bash
# Builds the Debian package enrolment_VERSION_ARCH.deb in build-package/ (or
# $BUILD_DIR) and checks it with lintian, which must find no error and no
# warning. Arguments go on to CMake's configure step, for instance
# -DENROLMENT_PACKAGE_MAINTAINER="Name <address>".
# The program is built with Debian's own compiler flags (dpkg-buildflags),
# hardening included, and without the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-package}
"$root/scripts/setup.sh" package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
# The build type None adds no flags of its own to Debian's.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DENROLMENT_TESTS=OFF \
    -DENROLMENT_WERROR=ON "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/enrolment_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/enrolment_*.deb)
echo "Built $package"
lintian --info --display-info --fail-on error,warning "$package"
