# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT

# The mixer window as a Tk script for wish: the peer a user could pick instead of Qt.
# Same places, texts, colours and fonts as the Qt window, pixels at 96 dpi.
# "wish mixer.tcl count N" instead opens the window, runs N updates and quits, so that a
# counting tool sees what one update costs.

wm title . "Color Configure"
wm geometry . 514x121+163+210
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
place .txtColor -x 112 -y 80 -width 297 -height 33
button .cmdExit -text Exit -underline 1 -command exit -highlightthickness 0
place .cmdExit -x 424 -y 80 -width 81 -height 33
bind . <Alt-x> exit

foreach {bar top} {hScroll3 56 hScroll2 32 hScroll1 8} {
    scrollbar .$bar -orient horizontal -command [list Scroll $bar] -takefocus 1 -highlightthickness 0
    place .$bar -x 112 -y $top -width 393 -height 17
    Place $bar 0
}

foreach {label text color top} {lblBlue "Blue: 0" #0000ff 56 lblGreen "Green: 0" #008000 32 lblRed "Red: 0" #ff0000 8} {
    label .$label -text $text -foreground $color -background black -anchor nw -borderwidth 0 \
        -font {{Liberation Sans} -13 bold}
    place .$label -x 8 -y $top -width 89 -height 17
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
