# Checks cmake/DebianChangelog.cmake: CHANGELOG.md texts go in, and the Debian changelog
# that comes out must be exactly the one written here, dates and days of the week included;
# a changelog without a proper release heading must be refused.
# Run as: cmake -DGENERATOR=.../DebianChangelog.cmake -DWORK=<scratch folder> -P this file

set(failures 0)

# Runs the generator on `markdown`; sets <out>_status, <out>_text (the changelog written) and
# <out>_errors (what the generator printed).
function(generate markdown out)
  file(WRITE ${WORK}/CHANGELOG.md "${markdown}")
  file(REMOVE ${WORK}/changelog)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${WORK}/CHANGELOG.md -DOUTPUT=${WORK}/changelog
            -DPACKAGE=velprep "-DMAINTAINER=velprep developers <velprep@example.org>" -P ${GENERATOR}
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  set(text "")
  if(EXISTS ${WORK}/changelog)
    file(READ ${WORK}/changelog text)
  endif()
  set(${out}_status ${status} PARENT_SCOPE)
  set(${out}_text "${text}" PARENT_SCOPE)
  # CMake wraps a message between words, at a place that depends on the length of the paths
  # in it: the lines are joined again before a test looks for a text.
  string(REGEX REPLACE "[ \t\r\n]+" " " errors "${errors}")
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

macro(expect_equal what want got)
  if(NOT "${want}" STREQUAL "${got}")
    message(SEND_ERROR "${what}:\n--- want\n${want}\n--- got\n${got}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

file(MAKE_DIRECTORY ${WORK})

# Two releases, newest first: items with continuation lines, a line of prose, the title and
# introduction above the first release left out.
generate([[
# Changelog

What changed.

## 1.1.0 (2027-03-01)

A line of prose.

- An item
  that goes on.
- A second item.

## 1.0.0 (2026-12-24)

- First release.
]] two)
expect_equal("two releases: status" 0 "${two_status}")
expect_equal("two releases" [[
velprep (1.1.0) unstable; urgency=medium

  A line of prose.
  * An item
    that goes on.
  * A second item.

 -- velprep developers <velprep@example.org>  Mon, 01 Mar 2027 00:00:00 +0000

velprep (1.0.0) unstable; urgency=medium

  * First release.

 -- velprep developers <velprep@example.org>  Thu, 24 Dec 2026 00:00:00 +0000
]] "${two_text}")

# Days of the week across the epoch, leap days and century years.
foreach(case
    "1970-01-01;Thu, 01 Jan 1970" "2000-02-29;Tue, 29 Feb 2000" "1999-12-31;Fri, 31 Dec 1999"
    "2024-03-01;Fri, 01 Mar 2024" "2100-02-28;Sun, 28 Feb 2100" "2100-03-01;Mon, 01 Mar 2100"
    "2026-01-05;Mon, 05 Jan 2026")
  list(GET case 0 day)
  list(GET case 1 want)
  generate("## 9.9.9 (${day})\n- x\n" dated)
  string(REGEX MATCH "  [A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9]+" got "${dated_text}")
  expect_equal("date of ${day}" "  ${want}" "${got}")
endforeach()

# Refusals: a heading in another form, and no release at all.
foreach(case "## 1.0.0 - 2026-12-24\n- x\n;must read" "# Changelog\n\nNothing yet.\n;holds no release heading")
  list(GET case 0 markdown)
  list(GET case 1 want)
  generate("${markdown}" refused)
  if(refused_status EQUAL 0 OR NOT refused_errors MATCHES "${want}")
    message(SEND_ERROR "not refused as '${want}': status ${refused_status}, ${refused_errors}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} changelog checks failed")
endif()
