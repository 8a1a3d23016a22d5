#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Build configurations that cannot work are refused when they are configured,
# not left to fail at link time or when the program runs; a compiler without
# the static C++ library builds with the shared one; a probe that failed
# checks again once its cause is gone; configuring warns of nothing; and the
# files that test the build refuse to run on one that is only configured.

load test_helper

setup() {
  log=$BATS_TEST_TMPDIR/log
}

# Configures in a build directory of the test's own with the arguments $@,
# catching what it prints in $log. Sets status.
configure() {
  status=0
  "${CMAKE_COMMAND:-cmake}" -S "$POINTERS_SOURCE_DIR" -B "$BATS_TEST_TMPDIR/build" "$@" \
    >"$log" 2>&1 || status=$?
}

# Fails, showing what configuring printed, unless it $1 ("failed" or
# "succeeded") and said $2, wherever CMake wraps its lines.
assert_configure() {
  local outcome=succeeded
  ((status == 0)) || outcome=failed
  if [[ $outcome != "$1" || $(tr -s ' \n' '  ' <"$log") != *"$2"* ]]; then
    echo "status: $status"
    cat "$log"
    return 1
  fi
}

# Sets compiler to a compiler that links nothing when it is given the
# argument held in the file $refused, as a compiler that lacks what the
# argument asks for, and otherwise is the compiler $1.
refusing_compiler() {
  refused=$BATS_TEST_TMPDIR/refused
  compiler=$BATS_TEST_TMPDIR/refusing-c++
  local real
  real=$(type -P "$1")
  printf '%s\n' '#!/usr/bin/env bash' \
    "refused=\$(cat $(printf %q "$refused") 2>/dev/null)" \
    'if [[ -n $refused && " $* " != *" -c "* ]]; then' \
    '  for argument; do [[ $argument != "$refused" ]] || exit 1; done' \
    'fi' \
    "exec $(printf %q "$real") \"\$@\"" >"$compiler"
  chmod +x "$compiler"
}

# Sets compiler to a compiler that is the compiler $1 but that, while the
# file $hidden exists, has no static C++ library, libstdc++.a or libc++.a, as
# on a system that lacks them. Through -B it links with a linker of its own:
# the real one, told to search only the directories it is given, each that
# holds such a library replaced by a copy of it without the library.
hiding_compiler() {
  hidden=$BATS_TEST_TMPDIR/hidden
  compiler=$BATS_TEST_TMPDIR/hiding-c++
  local real bin=$BATS_TEST_TMPDIR/hiding-bin
  real=$(type -P "$1")
  mkdir -p "$bin/shadows"
  {
    printf '#!/usr/bin/env bash\n'
    printf 'linker=%q shadows=%q\n' "$(type -P "$("$real" -print-prog-name=ld)")" "$bin/shadows"
    cat <<'EOF'
arguments=(-nostdlib)
for argument; do
  directory=${argument#-L}
  if [[ $argument == -L* && (-e $directory/libstdc++.a || -e $directory/libc++.a) ]]; then
    shadow=$shadows/$(cksum <<<"$directory" | cut -d ' ' -f 1)
    if [[ ! -d $shadow ]]; then
      # Made whole under another name first, for links running side by side.
      new=$(mktemp -d "$shadows/new.XXXXXX") kept=()
      for entry in "$directory"/*; do
        [[ ${entry##*/} == libstdc++.a || ${entry##*/} == libc++.a ]] || kept+=("$entry")
      done
      ln -s "${kept[@]}" "$new/"
      mv -T "$new" "$shadow" 2>/dev/null || rm -r "$new"
    fi
    argument=-L$shadow
  fi
  arguments+=("$argument")
done
exec "$linker" "${arguments[@]}"
EOF
  } >"$bin/ld"
  {
    printf '#!/usr/bin/env bash\n'
    printf 'real=%q bin=%q hidden=%q\n' "$real" "$bin" "$hidden"
    cat <<'EOF'
[[ -e $hidden ]] || exec "$real" "$@"
for argument; do
  case $argument in
    -print-file-name=libstdc++.a | -print-file-name=libc++.a)
      echo "${argument#*=}"
      exit
      ;;
  esac
done
exec "$real" -B "$bin/" "$@"
EOF
  } >"$compiler"
  chmod +x "$bin/ld" "$compiler"
}

@test "refuses to configure the self-contained build with the sanitizers" {
  configure -DPOINTERS_STATIC=ON -DPOINTERS_SANITIZE=ON
  assert_configure failed 'POINTERS_STATIC cannot be combined with POINTERS_SANITIZE'
}

@test "checks the self-contained build again once it can be linked" {
  refusing_compiler "$POINTERS_CXX"
  echo -static-pie >"$refused"
  CXX=$compiler configure -DPOINTERS_STATIC=ON
  assert_configure failed 'cannot build a static position-independent executable (-static-pie) that runs here'
  rm "$refused"
  configure
  if ((status != 0)) && grep -q 'needs the static C library' "$log"; then
    skip "the static C library is not installed"
  fi
  assert_configure succeeded 'Performing Test POINTERS_STATIC_PIE_RUNS - Success'
}

@test "checks packed relative relocations again once they can be linked" {
  refusing_compiler "$POINTERS_CXX"
  echo -Wl,-z,pack-relative-relocs >"$refused"
  CXX=$compiler configure -DPOINTERS_STATIC=ON
  if ((status != 0)) && grep -q 'needs the static C library' "$log"; then
    skip "the static C library is not installed"
  fi
  assert_configure succeeded 'packed relative relocations not used'
  rm "$refused"
  configure
  if grep -q 'packed relative relocations not used' "$log"; then
    # Kept from before, or not to be had here at all: a new build directory
    # tells which.
    rm -r "$BATS_TEST_TMPDIR/build"
    configure -DPOINTERS_STATIC=ON
    ! grep -q 'packed relative relocations not used' "$log" ||
      skip "the C library here does not apply packed relative relocations"
    echo "a new build directory uses packed relative relocations; the one that could not kept its answer"
    return 1
  fi
  assert_configure succeeded 'packed relative relocations used'
}

@test "links the static C++ library in where the compiler has it, and the shared one where it has not, until it is installed" {
  # Each row: the compiler, its flags and the C++ library they link.
  local rows=("$POINTERS_CXX||libstdc++") row cxx flags library build=$BATS_TEST_TMPDIR/build
  if command -v clang++ >/dev/null && clang++ -stdlib=libc++ -x c++ -o /dev/null - <<<'int main() {}' 2>/dev/null; then
    rows+=("clang++|-stdlib=libc++|libc++")
  fi
  for row in "${rows[@]}"; do
    IFS='|' read -r cxx flags library <<<"$row"
    rm -rf "$build"
    hiding_compiler "$cxx"
    touch "$hidden"
    CXX=$compiler configure -DCMAKE_CXX_FLAGS="$flags"
    assert_configure succeeded "C++ library: the shared $library.so, since"
    "$CMAKE_COMMAND" --build "$build" >"$log" 2>&1 || { cat "$log"; return 1; }
    run_capturing '"$build/pointers"'
    assert_normal_run "$build/pointers built with $cxx $flags and no $library.a"
    if ! readelf -d "$build/pointers" | grep -q "(NEEDED).*\[$library\.so"; then
      echo "built with $cxx $flags and no $library.a, the executable does not need $library.so:"
      readelf -d "$build/pointers"
      return 1
    fi
    # As CTest runs a file that tests the build: given the build.
    POINTERS_SOURCE_ONLY=0 POINTERS_BINARY_DIR=$build bats --tap "$BATS_TEST_DIRNAME/binary.bats" >"$log" 2>&1 || { cat "$log"; return 1; }

    rm "$hidden"
    configure
    assert_configure succeeded "C++ library: the static $library.a, linked into the executable"
    "$CMAKE_COMMAND" --build "$build" >"$log" 2>&1 || { cat "$log"; return 1; }
    if readelf -d "$build/pointers" | grep "(NEEDED).*\[$library\.so"; then
      echo "built with $cxx $flags and $library.a, the executable needs $library.so"
      return 1
    fi
  done
}

@test "fails the build on a warning of each kind it asks for with POINTERS_WARNINGS_AS_ERRORS=ON, and on a GNU extension" {
  local copy=$BATS_TEST_TMPDIR/copy
  copy_checkout "$copy"
  # Each row: what the line planted after the declaration of d is, the line,
  # and whether the build fails without warnings as errors too.
  local rows=(
    "an unused variable (-Wall)|int unused = 0;|0"
    "a member left without an initialiser (-Wextra)|struct { int a, b; } s = {1}; (void)s;|0"
    "a variable-length array (-Wpedantic)|int n = i; int a[n]; a[0] = 0; (void)a;|0"
    "typeof, which only GNU's dialect of C++ has|typeof(i) k = i; (void)k;|1"
  )
  local compilers=("$POINTERS_CXX") compiler row what line fails_anyway setting expected outcome build
  if command -v clang++ >/dev/null && [[ $("$POINTERS_CXX" --version) != *clang* ]]; then
    compilers+=(clang++)
  fi
  for compiler in "${compilers[@]}"; do
    build=$copy/build-${compiler##*/}
    for setting in ON OFF; do
      "$CMAKE_COMMAND" -S "$copy" -B "$build-$setting" -DCMAKE_CXX_COMPILER="$compiler" \
        -DPOINTERS_WARNINGS_AS_ERRORS=$setting -DBUILD_TESTING=OFF >"$log" 2>&1 || { cat "$log"; return 1; }
    done
    for row in "${rows[@]}"; do
      IFS='|' read -r what line fails_anyway <<<"$row"
      sed "s/^  double d = 9.999;$/&\n  $line/" "$POINTERS_SOURCE_DIR/main.cpp" >"$copy/main.cpp"
      for setting in ON OFF; do
        expected=succeeded
        [[ $setting == OFF && $fails_anyway == 0 ]] || expected=failed
        outcome=succeeded
        "$CMAKE_COMMAND" --build "$build-$setting" >"$log" 2>&1 || outcome=failed
        if [[ $outcome != "$expected" ]]; then
          echo "$compiler with $what and POINTERS_WARNINGS_AS_ERRORS=$setting: the build should have $expected"
          cat "$log"
          return 1
        fi
      done
    done
  done
}

@test "builds a position-independent executable even with a compiler that does not make one by default" {
  # The compiler is told first to make neither position-independent code
  # nor a position-independent executable, as a toolchain configured without
  # them does; the build's own options come after and must turn both on.
  compiler=$BATS_TEST_TMPDIR/no-pie-c++
  printf '%s\n' '#!/usr/bin/env bash' "exec $(printf %q "$(type -P "$POINTERS_CXX")") -fno-pie -no-pie \"\$@\"" >"$compiler"
  chmod +x "$compiler"
  CXX=$compiler configure -DBUILD_TESTING=OFF
  assert_configure succeeded 'Build files have been written'
  "$CMAKE_COMMAND" --build "$BATS_TEST_TMPDIR/build" >"$log" 2>&1 || { cat "$log"; return 1; }
  if ! readelf -h "$BATS_TEST_TMPDIR/build/pointers" | grep -Eq '^ *Type: +DYN '; then
    readelf -h "$BATS_TEST_TMPDIR/build/pointers"
    return 1
  fi
}

@test "configures without a warning, uninitialised variables included, whether self-contained or not" {
  local setting
  for setting in OFF ON; do
    rm -rf "$BATS_TEST_TMPDIR/build"
    configure --warn-uninitialized -DPOINTERS_STATIC=$setting
    if [[ $setting == ON ]] && ((status != 0)) && grep -q 'needs the static C library' "$log"; then
      skip "the static C library is not installed"
    fi
    if ((status != 0)) || grep -q 'Warning' "$log"; then
      echo "POINTERS_STATIC=$setting"
      cat "$log"
      return 1
    fi
  done
}

@test "a file that tests the build refuses to run before there is one, its report the one line that says so" {
  local build=$BATS_TEST_TMPDIR/build report=$BATS_TEST_TMPDIR/report nothing=$BATS_TEST_TMPDIR/nothing
  local tests test results verdicts logged
  configure
  assert_configure succeeded 'Build files have been written'
  # The files that test the build, not those that build what they test.
  mapfile -t tests < <("$CMAKE_COMMAND" -E chdir "$build" ctest -N -LE source | sed -n 's/^ *Test *#[0-9]*: //p')
  ((${#tests[@]})) || { echo "ctest lists no tests without the label source"; return 1; }
  # Run by hand with no build at all: bats' report starts with the line,
  # TAP's reason for stopping, and holds one failure, the file's before any
  # of its cases ran.
  local line="no build to test in $nothing: build one with the README's test command first, or set POINTERS_BINARY_DIR"
  for test in "${tests[@]}"; do
    status=0
    POINTERS_SOURCE_ONLY=0 POINTERS_BINARY_DIR=$nothing bats --tap "$BATS_TEST_DIRNAME/$test.bats" >"$report" 2>&1 ||
      status=$?
    results=$(grep -E '^(not )?ok ' "$report")
    if ((status == 0)) || [[ $(sed -n 2p "$report") != "Bail out! $line" ]] ||
      [[ $results != "not ok 1 "* || $results == *$'\n'* ]]; then
      echo "$test.bats, given $nothing, with status $status:"
      cat "$report"
      return 1
    fi
  done
  # Run by ctest on the build only configured, as a newcomer's first run
  # may be: ctest fails each, and each one's report is the line alone.
  status=0
  "$CMAKE_COMMAND" -E chdir "$build" ctest -LE source >"$report" 2>&1 || status=$?
  verdicts=$(ctest_verdicts <"$report")
  line="# $build/pointers is not built yet: run cmake --build $build first"
  for test in "${tests[@]}"; do
    logged=$(logged_report "$build" "$test") || logged="(none logged)"
    if ((status == 0)) || [[ $'\n'$verdicts$'\n' != *$'\n'"$test Failed"$'\n'* || $logged != "$line" ]]; then
      printf 'ctest, with status %s, of %s:\n%s\nits report:\n%s\nctest printed:\n' "$status" "$test" \
        "$(grep "^$test " <<<"$verdicts")" "$logged"
      cat "$report"
      return 1
    fi
  done
  # A file that builds what it tests runs all the same.
  POINTERS_BINARY_DIR=$build bats --tap "$BATS_TEST_DIRNAME/transcripts.bats" >"$report" 2>&1 || { cat "$report"; return 1; }
}
