# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT

# The mixer window as a Tk script for wish: the peer a user could pick instead of Qt.
# Same places, texts, colours and fonts as the Qt window, pixels at 96 dpi times BENCH_SCALE
# (1 when unset), as the Qt windows follow Xft.dpi.
# "wish mixer.tcl count N" instead opens the window, runs N updates and quits, so that a
# counting tool sees what one update costs.

set scale [expr {[info exists env(BENCH_SCALE)] ? $env(BENCH_SCALE) : 1}]
proc Px {pixels} {
    global scale
    return [expr {$pixels * $scale}]
}

wm title . "Color Configure"
wm geometry . [Px 514]x[Px 121]+[Px 163]+[Px 210]
wm resizable . 0 0
. configure -background black

# Tk path names start in lower case, hence .hScroll1 for HScroll1.
# A Tk scroll bar keeps only where its thumb is; the position 0..255 is the thumb's start on
# a track 260 long, one large step (5) being the thumb's length.
proc Position {bar} {
    return [expr {round([lindex [.$bar get] 0] * 260)}]
}

proc Place {bar value} {
    set value [expr {max(0, min(255, $value))}]
    .$bar set [expr {$value / 260.0}] [expr {($value + 5) / 260.0}]
}

proc Scroll {bar how amount {unit ""}} {
    if {$how eq "moveto"} {
        Place $bar [expr {round($amount * 260)}]
    } else {
        Place $bar [expr {[Position $bar] + $amount * ($unit eq "pages" ? 5 : 1)}]
    }
    DoColor
}

proc DoColor {} {
    set red [Position hScroll1]
    set green [Position hScroll2]
    set blue [Position hScroll3]
    .txtColor configure -background [format #%02x%02x%02x $red $green $blue]
    .lblRed configure -text "Red: $red"
    .lblGreen configure -text "Green: $green"
    .lblBlue configure -text "Blue: $blue"
}

entry .txtColor -background black -borderwidth 2 -relief sunken -highlightthickness 0
place .txtColor -x [Px 112] -y [Px 80] -width [Px 297] -height [Px 33]
button .cmdExit -text Exit -underline 1 -command exit -highlightthickness 0
place .cmdExit -x [Px 424] -y [Px 80] -width [Px 81] -height [Px 33]
bind . <Alt-x> exit

foreach {bar top} {hScroll3 56 hScroll2 32 hScroll1 8} {
    scrollbar .$bar -orient horizontal -command [list Scroll $bar] -takefocus 1 -highlightthickness 0
    place .$bar -x [Px 112] -y [Px $top] -width [Px 393] -height [Px 17]
    Place $bar 0
}

foreach {label text color top} {lblBlue "Blue: 0" #0000ff 56 lblGreen "Green: 0" #008000 32 lblRed "Red: 0" #ff0000 8} {
    label .$label -text $text -foreground $color -background black -anchor nw -borderwidth 0 \
        -font [list {Liberation Sans} [Px -13] bold]
    place .$label -x [Px 8] -y [Px $top] -width [Px 89] -height [Px 17]
}
focus .hScroll1

if {[lindex $argv 0] eq "count"} {
    update
    for {set i 0} {$i < [lindex $argv 1]} {incr i} {
        Scroll hScroll1 moveto [expr {($i % 256) / 260.0}]
        update idletasks
    }
    exit
}
