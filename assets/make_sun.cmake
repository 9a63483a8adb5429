# Draws the activity picture: every frame from Sun.svg.in, then the looping Sun.gif and the
# still Static.gif (the first frame). Run as
#   cmake -DTEMPLATE=... -DRSVG=... -DCONVERT=... -DWORK=... -DANIMATED=... -DSTILL=... -P make_sun.cmake
# Any failing tool stops the script with an error, so a broken picture never reaches the
# program folder.

set(frames 10)      # one full ray period (30 degrees) and one wave period (12 px)
set(delay 9)        # hundredths of a second per frame
# Half widths of the sun's glints on the water, in tenths of a pixel, one cycle per loop.
set(glints 50 70 90 100 90 70 50 40 30 40)

# Tenths of a pixel as SVG text: -12 -> "-1.2".
function(tenths value out)
    set(sign "")
    if(value LESS 0)
        set(sign "-")
        math(EXPR value "-(${value})")
    endif()
    math(EXPR whole "${value} / 10")
    math(EXPR frac "${value} % 10")
    set(${out} "${sign}${whole}.${frac}" PARENT_SCOPE)
endfunction()

function(run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${ARGV0} failed (${rc}): ${err}")
    endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
file(READ ${TEMPLATE} template)
set(pngs "")
math(EXPR last "${frames} - 1")
foreach(i RANGE ${last})
    math(EXPR ROT "3 * ${i}")
    math(EXPR s1 "-12 * ${i}")
    math(EXPR s2 "-120 + 12 * ${i}")
    math(EXPR s3 "-60 - 12 * ${i}")
    tenths(${s1} SHIFT1)
    tenths(${s2} SHIFT2)
    tenths(${s3} SHIFT3)
    foreach(row 1 2 3)
        # Each row of glints runs a third of a cycle behind the one above, a little narrower.
        math(EXPR k "(${i} + 3 * (${row} - 1)) % ${frames}")
        list(GET glints ${k} hw)
        math(EXPR hw "${hw} - 10 * (${row} - 1)")
        math(EXPR a "215 - ${hw}")
        math(EXPR b "215 + ${hw}")
        tenths(${a} G${row}A)
        tenths(${b} G${row}B)
    endforeach()
    string(CONFIGURE "${template}" svg @ONLY)
    file(WRITE ${WORK}/frame${i}.svg "${svg}")
    run(${RSVG} -w 43 -h 85 -o ${WORK}/raw${i}.png ${WORK}/frame${i}.svg)
    # A GIF pixel is either opaque or transparent: soft edges are finished against the
    # window's B0FFFF, and only pixels at least half covered stay.
    run(${CONVERT} ${WORK}/raw${i}.png
        ( +clone -alpha extract -threshold 50% )
        ( -clone 0 -background "#B0FFFF" -alpha remove )
        -delete 0 +swap -alpha off -compose CopyOpacity -composite
        ${WORK}/frame${i}.png)
    list(APPEND pngs ${WORK}/frame${i}.png)
endforeach()

run(${CONVERT} -delay ${delay} -loop 0 -dispose Background ${pngs} ${WORK}/Sun.gif)
run(${CONVERT} ${WORK}/frame0.png ${WORK}/Static.gif)
file(COPY_FILE ${WORK}/Sun.gif ${ANIMATED})
file(COPY_FILE ${WORK}/Static.gif ${STILL})
