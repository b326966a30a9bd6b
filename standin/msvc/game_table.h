#pragma once
// The stand-in's table of the game: every game and host function the plug-in
// reaches, and the hook sites. Both halves read it (the MSVC side in msvc/,
// the MinGW side around it), so it holds macros only: each list is an X-macro
// whose rows a reader expands with a macro of its own. Everything that needs
// a per-function or per-site list (the entries, their jumps and offsets, the
// names in fault lines, the Site enum, each site's offset, callee and routine)
// is made from these rows; a row that lacks its function's code, or code that
// lacks its row, does not build.
//
// Adding a game function or a site: standin/README.md, "Adding a game
// function or a hook site".

// ---------------------------------------------------------------- functions
// Columns:
//   Name    the entry's name: standin_entry_<Name> on the MSVC side (labelled
//           by GAME_ENTRY(<Name>) in msvc/game.cpp), and standin_<side>_<Name>
//           (bridge.h) the MinGW side's code that does the work
//   side    game or host
//   kind    the result, as the entry returns it: Bool (AL only), U16 (AX),
//           U32 (EAX), U64, Float (XMM0's low lane), Void
//   text    the function's name in a fault line
//   offset  (first list only) where the game's image holds a 14-byte jump to
//           the entry: off::<Name> in game_internal.h

// The game's functions at an offset of its image.
#define STANDIN_IMAGE_FUNCTIONS(X) \
  X(ResolveRefHandle, game, Bool, "ResolveRefHandle", 0x1328A0) \
  X(RefDisplayName, game, U64, "RefDisplayName", 0x2961F0) \
  X(RemoveMenuEventSink, game, Void, "RemoveMenuEventSink", 0x423B70) \
  X(AddMenuEventSink, game, Void, "AddMenuEventSink", 0x56B600) \
  X(ActorLevel, game, U16, "ActorLevel", 0x5D62E0) \
  X(HashInternedString, game, U64, "HashInternedString", 0xC06570) \
  X(MakeInternedString, game, U64, "MakeInternedString", 0xC28BF0) \
  X(IsMenuOpen, game, Bool, "IsMenuOpen", 0xEBE150) \
  X(UIValueAddRef, game, Void, "UIValueAddRef", 0xECB080) \
  X(UIValueRelease, game, Void, "UIValueRelease", 0xECB0E0) \
  X(SetEnemyBarText, game, U64, "SetEnemyBarText", 0xECCCF0) \
  X(CastToActor, game, U64, "CastToActor", 0x134BDB0)

// The functions reached otherwise: through an object's table (the actor
// values, the free entry, the movie's Invoke), as the sites' own callee (the
// enemy bar's name function, which the image holds no jump for), or through
// the host's records.
#define STANDIN_OTHER_FUNCTIONS(X) \
  X(ActorHealth, game, Float, "actor-value entry 1") \
  X(ActorSecondFigure, game, Float, "actor-value entry 2") \
  X(FreeReference, game, Void, "the reference free entry") \
  X(MovieInvoke, game, Bool, "MovieInvoke") \
  X(EnemyBarName, game, U64, "the enemy bar's name function") \
  X(LookupInterface, host, U64, "LookupInterface") \
  X(ObtainPluginHandle, host, U32, "ObtainPluginHandle") \
  X(AddListener, host, Bool, "AddListener") \
  X(QueueUITask, host, Void, "QueueUITask")

// Both lists, for a reader of the columns they share: X(Name, side, kind, text, ...).
#define STANDIN_GAME_FUNCTIONS(X) STANDIN_IMAGE_FUNCTIONS(X) STANDIN_OTHER_FUNCTIONS(X)

// ---------------------------------------------------------------- hook sites
// The calls of the HUD's enemy-bar code that the plug-in redirects. At each
// the image holds the game's routine `sub rsp,28h / call rel32 / add rsp,28h
// / ret`, the call at the site (the routine starts 4 bytes before it).
// Columns:
//   Letter   Site::<Letter> (standin.h), off::Site<Letter> (game_internal.h)
//   offset   of the call instruction
//   callee   the function the game's call leads to: a Name above
//   shape    what the routine takes and gives, and so CallSite<Letter>'s
//            signature (standin.h): Name (an enemy in, its name out), Text
//            (three words and a flag in, a word out) or Lookup (a handle and
//            a slot in, found or not out)
//   routine  the routine's name in the fault lines of a call through it
#define STANDIN_HOOK_SITES(X) \
  X(A, 0x88273B, EnemyBarName, Name, "enemy bar name routine") \
  X(B, 0x882781, EnemyBarName, Name, "enemy bar name routine") \
  X(C, 0x8827F1, SetEnemyBarText, Text, "enemy bar text routine") \
  X(D, 0x882564, ResolveRefHandle, Lookup, "enemy lookup routine")
