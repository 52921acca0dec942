# Writes the desktop entry at install time, so that its command names the prefix the files are
# installed under: the configured one, the one given to `cmake --install --prefix`, or the
# package's. Expects ZARPH_DESKTOP_TEMPLATE, ZARPH_DESKTOP_OUTPUT, ZARPH_BINDIR and
# ZARPH_ISSUE_DIR (the last two as GNUInstallDirs gives them, relative to the prefix or not).

# An argument of the Exec key: quoted when it holds anything beyond a plain path, with the
# characters that quoting reserves escaped, and every backslash doubled again for the
# string value the key is.
function(zarph_exec_argument path out)
  if(path MATCHES "^[A-Za-z0-9/._+,:=@%-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${path}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

function(zarph_full_path directory out)
  if(IS_ABSOLUTE "${directory}")
    set(${out} "${directory}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${directory}" PARENT_SCOPE)
  endif()
endfunction()

zarph_full_path("${ZARPH_BINDIR}" bindir)
zarph_full_path("${ZARPH_ISSUE_DIR}" issuedir)
zarph_exec_argument("${bindir}/zarph" program)
zarph_exec_argument("${issuedir}" issue)
set(ZARPH_DESKTOP_EXEC "${program} --window --data ${issue}")
configure_file("${ZARPH_DESKTOP_TEMPLATE}" "${ZARPH_DESKTOP_OUTPUT}" @ONLY)
