; EnemyHealthNumbers.swf: the enemy's health figures and the name of its
; combat target, drawn as two text fields on the clip this movie is loaded
; into (_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers).
;
; Frame 1 defines `widget` on that clip:
;   Setup(healthX, healthY, healthScale, healthColor,
;         targetX, targetY, targetScale, targetColor)
;   UpdateText(health, secondFigure, targetName)   health -1: figures hidden
;   HideText()
;   SetHealthFormat(template)   the figures' text from then on: ${health},
;                               ${max} and ${percent} replaced, the rest as
;                               typed; "" goes back to "87 / 120"
; The plug-in calls them through the movie path, so the methods never use
; `this`: the clip is kept in the timeline variable `clip`, which every
; function reaches through the scope it was defined in.

.stage 640 360 30

constants "clip", "this", "MakeText", "HealthText", "TargetText", "widget", "Setup", "UpdateText", "HideText", "removeTextField", "createTextField", "TextFormat", "font", "$EverywhereMediumFont", "size", "color", "setNewTextFormat", "embedFonts", "selectable", "autoSize", "left", "textColor", "_xscale", "_yscale", "_visible", "text", "Math", "ceil", "round", " / ", "SetHealthFormat", "healthFormat", "string", "split", "join", "${health}", "${max}", "${percent}"

; clip = this
        push "clip", "this"
        getvariable
        setvariable

; MakeText(name, depth, x, y, scale, color): a fresh, hidden text field on
; the clip in the HUD's font. A field of an earlier Setup is replaced.
        push "MakeText"
        function2 "" regs 9 flags suppress_this, suppress_arguments, suppress_super params 1:name, 2:depth, 3:x, 4:y, 5:scale, 6:color end make_end
        push 0, "clip"                  ; clip[name].removeTextField()
        getvariable
        push r1
        getmember
        push "removeTextField"
        callmethod
        pop
        push 40, 400, r4, r3, r2, r1, 6, "clip"   ; clip.createTextField(name, depth, x, y, 400, 40)
        getvariable
        push "createTextField"
        callmethod
        pop
        push "clip"                     ; r7 = clip[name]
        getvariable
        push r1
        getmember
        storeregister 7
        pop
        push 0, "TextFormat"            ; r8 = new TextFormat()
        newobject
        storeregister 8
        pop
        push r8, "font", "$EverywhereMediumFont"
        setmember
        push r8, "size", 20
        setmember
        push r8, "color", r6
        setmember
        push r8, 1, r7, "setNewTextFormat"
        callmethod
        pop
        push r7, "embedFonts", true     ; the game's fonts come from its font library
        setmember
        push r7, "selectable", false
        setmember
        push r7, "autoSize", "left"
        setmember
        push r7, "textColor", r6
        setmember
        push r7, "_xscale", r5
        setmember
        push r7, "_yscale", r5
        setmember
        push r7, "_visible", false
        setmember
        push r7
        return
make_end:
        setvariable

        push "widget"

; Setup: the health figures' field from the first four numbers, the combat
; target's from the last four.
        push "Setup"
        function2 "" regs 9 flags suppress_this, suppress_arguments, suppress_super params 1:healthX, 2:healthY, 3:healthScale, 4:healthColor, 5:targetX, 6:targetY, 7:targetScale, 8:targetColor end setup_end
        push r4, r3, r2, r1, 1, "HealthText", 6, "MakeText"
        callfunction
        pop
        push r8, r7, r6, r5, 2, "TargetText", 6, "MakeText"
        callfunction
        pop
setup_end:

; UpdateText: "87 / 120" with the current figure rounded up, so a living
; enemy never shows 0; -1 hides the figures. The figures never read NaN or
; Infinity: a maximum that is no finite number above 0 counts as 0, and an
; infinite health as the maximum. With a template from
; SetHealthFormat the figures' text is the template with its placeholders
; replaced. An empty or missing name hides the target's field. Before Setup
; there are no fields and nothing happens.
        push "UpdateText"
        function2 "" regs 9 flags suppress_this, suppress_arguments, suppress_super params 1:health, 2:total, 3:name end update_end
        push "clip"
        getvariable
        push "HealthText"
        getmember
        storeregister 4
        push undefined
        equals2
        if update_done
        push r1, -1
        equals2
        if hide_figures
        push 0, r2                      ; a maximum that is no finite number above 0
        less2                           ; (NaN, infinite, negative, 0) counts as 0
        not
        if no_maximum
        push r2, r2                     ; x - x is 0 for every finite x, NaN otherwise
        subtract
        push 0
        equals2
        if maximum_done
no_maximum:
        push 0
        storeregister 2
        pop
maximum_done:
        push 0, r1                      ; an infinite health counts as the maximum
        less2
        not
        if health_done
        push r1, r1
        subtract
        push 0
        equals2
        if health_done
        push r2
        storeregister 1
        pop
health_done:
        push "clip"                     ; r5 = clip.healthFormat, "" or a template
        getvariable
        push "healthFormat"
        getmember
        storeregister 5
        typeof
        push "string"
        strictequals
        not
        if default_figures
        push r5, ""
        strictequals
        if default_figures
        push r1, 1, "Math"              ; r6 = ${health}, rounded up as the default text's
        getvariable
        push "ceil"
        callmethod
        storeregister 6
        pop
        push r2, 1, "Math"              ; r7 = ${max}, rounded up
        getvariable
        push "ceil"
        callmethod
        storeregister 7
        pop
        push 0                          ; r8 = ${percent}: 0 unless the total is above 0
        storeregister 8
        pop
        push 0, r2
        less2
        not
        if percent_done
        push r1, 100                    ; health * 100 / total: multiplied first, so 7 of 100 is 7 exactly
        multiply
        push r2
        divide
        push 1, "Math"
        getvariable
        push "ceil"
        callmethod
        storeregister 8
        push r8                         ; a huge health gives Infinity: 0 instead
        subtract
        push 0
        equals2
        if percent_done
        push 0
        storeregister 8
        pop
percent_done:
        push "${health}", 1, r5, "split"    ; each placeholder: split at it, joined with its figure
        callmethod
        storeregister 5
        pop
        push r6, 1, r5, "join"
        callmethod
        storeregister 5
        pop
        push "${max}", 1, r5, "split"
        callmethod
        storeregister 5
        pop
        push r7, 1, r5, "join"
        callmethod
        storeregister 5
        pop
        push "${percent}", 1, r5, "split"
        callmethod
        storeregister 5
        pop
        push r8, 1, r5, "join"
        callmethod
        storeregister 5
        pop
        push r4, "text", r5
        setmember
        jump show_figures
default_figures:
        push r4, "text", r1, 1, "Math"
        getvariable
        push "ceil"
        callmethod
        push " / "
        add2
        push r2, 1, "Math"
        getvariable
        push "round"
        callmethod
        add2
        setmember
show_figures:
        push r4, "_visible", true
        setmember
        jump show_name
hide_figures:
        push r4, "_visible", false
        setmember
show_name:
        push "clip"
        getvariable
        push "TargetText"
        getmember
        storeregister 4
        push undefined
        equals2
        if update_done
        push r3, undefined
        equals2
        if hide_name
        push r3, ""
        strictequals
        if hide_name
        push r4, "text", r3
        setmember
        push r4, "_visible", true
        setmember
        jump update_done
hide_name:
        push r4, "_visible", false
        setmember
update_done:
update_end:

; HideText: both fields hidden, if Setup made them.
        push "HideText"
        function2 "" regs 2 flags suppress_this, suppress_arguments, suppress_super end hide_end
        push "clip"
        getvariable
        push "HealthText"
        getmember
        storeregister 1
        push undefined
        equals2
        if hide_target
        push r1, "_visible", false
        setmember
hide_target:
        push "clip"
        getvariable
        push "TargetText"
        getmember
        storeregister 1
        push undefined
        equals2
        if hide_done
        push r1, "_visible", false
        setmember
hide_done:
hide_end:

; SetHealthFormat: the template UpdateText draws the figures through from now
; on; "" (or anything that is not text) goes back to the default text. Kept on
; the clip, so it holds from before Setup and across later ones.
        push "SetHealthFormat"
        function2 "" regs 2 flags suppress_this, suppress_arguments, suppress_super params 1:format end format_end
        push r1
        typeof
        push "string"
        strictequals
        if format_is_text
        push ""
        storeregister 1
        pop
format_is_text:
        push "clip"
        getvariable
        push "healthFormat", r1
        setmember
format_end:

        push 4
        initobject
        setvariable                     ; widget = { Setup, UpdateText, HideText, SetHealthFormat }
        stop
