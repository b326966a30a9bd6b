; The HTML text test's movie: one text field that reads HTML, and one
; ExternalInterface callback that the page drives it through:
;   shownTexts(markups, multiline)  sets each markup as the field's htmlText
;                                   and returns the texts the field then holds
; Texts travel prefixed with two characters, both ways, which are cut off at
; the other end: an empty text would otherwise arrive as a value printing "null".

.stage 640 360 30
.background 0x000000

        push 40, 600, 0, 0, 1, "field", 6, "_root"
        getvariable
        push "createTextField"
        callmethod
        pop
        push "_root"
        getvariable
        push "field"
        getmember
        push "html", true
        setmember

        function2 "" regs 7 flags suppress_this, suppress_arguments, suppress_super params 1:markups, 2:multiline end shown_end
        push "_root"
        getvariable
        push "field"
        getmember
        storeregister 3                 ; r3 = the field
        pop
        push r3, "multiline", r2
        setmember
        push 0, "Array"
        newobject
        storeregister 4                 ; r4 = the texts
        pop
        push 0
        storeregister 5                 ; r5 = i
        pop
next:
        push r5, r1, "length"
        getmember
        less2
        not
        if done
        push r1, r5
        getmember
        storeregister 6
        pop
        push r3, "htmlText", 2, 1, r6, "substr"
        callmethod
        setmember
        push r4, r5, "s:", r3, "text"
        getmember
        add2
        setmember
        push r5
        increment
        storeregister 5
        pop
        jump next
done:
        push r4
        return
shown_end:
        push null, "shownTexts", 3, "flash"
        getvariable
        push "external"
        getmember
        push "ExternalInterface"
        getmember
        push "addCallback"
        callmethod
        pop
        stop
