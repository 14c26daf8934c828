# Writes the Debian changelog of the package from CHANGELOG.md. Run as a script:
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=velprep
#         -DMAINTAINER="name <address>" -P DebianChangelog.cmake
# Every "## VERSION (YYYY-MM-DD)" heading of CHANGELOG.md becomes an entry; its "- "
# items become "  * " items with their indented continuation lines under the text, and
# other lines of prose are indented by two blanks. An entry is dated at midnight UTC.

foreach(argument CHANGELOG OUTPUT PACKAGE MAINTAINER)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "DebianChangelog.cmake: -D${argument}=... is missing")
  endif()
endforeach()

# The RFC 5322 date that Debian changelogs carry, for a calendar date.
function(debian_date year month day out)
  # Days since 1970-01-01 of a proleptic Gregorian date (March-based year).
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")  # the years of a changelog are after year 0
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR mp "(${month} + 9) % 12")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")  # 1970-01-01 was a Thursday
  list(GET _velprep_weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET _velprep_months ${month_index} month_name)
  math(EXPR day_number "${day}")
  if(day_number LESS 10)
    set(day_number "0${day_number}")
  endif()
  set(${out} "${weekday_name}, ${day_number} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
set(_velprep_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_velprep_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

file(STRINGS "${CHANGELOG}" lines ENCODING UTF-8)
set(text "")
set(entry_open FALSE)
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    debian_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
    if(entry_open)
      string(APPEND text "\n${trailer}\n\n")
    endif()
    string(APPEND text "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(trailer " -- ${MAINTAINER}  ${date}")
    set(entry_open TRUE)
  elseif(line MATCHES "^##")
    message(FATAL_ERROR "${CHANGELOG}: a release heading must read '## VERSION (YYYY-MM-DD)': ${line}")
  elseif(NOT entry_open OR line STREQUAL "")
    # The title and the introduction above the first release belong to no entry.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  else()
    string(APPEND text "  ${line}\n")
  endif()
endforeach()
if(NOT entry_open)
  message(FATAL_ERROR "${CHANGELOG} holds no release heading '## VERSION (YYYY-MM-DD)'")
endif()
string(APPEND text "\n${trailer}\n")
file(WRITE "${OUTPUT}" "${text}")
