#!/usr/bin/env bash
# The kits' public headers as code written for the platform meets them:
# each compiles on its own, included first, and brings the names that the
# platform's brings (a snippet per header below uses them). Compiles only,
# with -fsyntax-only.
#
#   headers_test.sh CXX SOURCE_DIR
set -euo pipefail
cxx="$1"
source="$2"
work="$(mktemp -d /tmp/desknote-headers-XXXXXX)"
trap 'rm -rf "$work"' EXIT

includes=()
for kit in support kernel app storage interface; do
	includes+=("-I$source/kits/$kit")
done
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-parameter -Wno-multichar
	-Wno-missing-field-initializers -Wno-unused-variable -Wno-unused-but-set-variable "${includes[@]}")

failed=0
check() {
	local name="$1" text="$2"
	printf '%s\n' "$text" >"$work/$name.cpp"
	if ! "$cxx" "${flags[@]}" "$work/$name.cpp" 2>"$work/$name.err"; then
		echo "headers test: $name does not compile:" >&2
		head -20 "$work/$name.err" >&2
		failed=1
	fi
}

# Each public header alone.
for header in "$source"/kits/{support,kernel,app,storage,interface}/*.h; do
	name="$(basename "$header" .h)"
	[ "$name" = UserFile ] && continue
	check "alone-$name" "#include <$name.h>"
done

# What a header brings with it.
check looper '#include <Looper.h>
void f(BLooper* looper) { BList list; list.AddItem(looper); BMessage m(B_QUIT_REQUESTED);
	looper->PostMessage(&m); thread_id t = find_thread(NULL); (void)t; }'
check messenger '#include <Messenger.h>
void f() { BMessenger m("application/x-vnd.Be-TRAK"); BMessage q(B_GET_PROPERTY);
	q.AddSpecifier("Name"); BMessage r; m.SendMessage(&q, &r); BMessenger t(NULL, 1);
	(void)system_time(); }'
check application '#include <Application.h>
void f() { BRect r(0, 0, 1, 1); BPoint p = r.LeftTop(); be_app_messenger.SendMessage(
	B_QUIT_REQUESTED); BList l; rgb_color c = ui_color(B_PANEL_BACKGROUND_COLOR); (void)c;
	(void)p; }'
check roster '#include <Roster.h>
void f() { app_info info; be_roster->GetAppInfo("application/x-vnd.Be-TRAK", &info);
	entry_ref ref = info.ref; BMessenger m(NULL, info.team); uint32 flags = info.flags
	& (B_BACKGROUND_APP | B_ARGV_ONLY | B_LAUNCH_MASK); be_roster->FindApp("a", &ref);
	(void)flags; }'
check message '#include <Message.h>
void f(BDataIO* io) { BMessage m(B_REPLY); m.AddRect("r", BRect()); m.Flatten(io);
	entry_ref* ref = 0; m.FindRef("refs", ref); bigtime_t now = system_time(); (void)now; }'
check supportdefs '#include <SupportDefs.h>
int f(int a, int b) { vint32 v = 0; atomic_add(&v, 1); uchar u = 0; addr_t x = 0;
	return min_c(a, b) + max_c(a, b) + u + (int)x + B_OK; }
#include <stdio.h>
void g(int32 i, uint32 u, int64 l, bigtime_t t, off_t o, size_t s, ssize_t z, addr_t a) {
	static const char* names[] = {"a", "b"}; printf("%" B_PRId32 " %" B_PRIu32 " %" B_PRIx32
	" %" B_PRId64 " %" B_PRIdBIGTIME " %" B_PRIdOFF " %" B_PRIuSIZE " %" B_PRIdSSIZE
	" %" B_PRIxADDR " %zu", i, u, u, l, t, o, s, z, a, B_COUNT_OF(names)); }'
check handler '#include <Handler.h>
class H : public BHandler { public: status_t Archive(BMessage* m, bool d) const
	{ return BArchivable::Archive(m, d); } };'
check filter '#include <MessageFilter.h>
filter_result f(BMessage* m, BHandler** h, BMessageFilter* filter) {
	return m->what == B_KEY_DOWN ? B_SKIP_MESSAGE : B_DISPATCH_MESSAGE; }'
check propertyinfo '#include <PropertyInfo.h>
#include <Message.h>
static property_info p[] = { {"duck", {B_GET_PROPERTY, B_SET_PROPERTY, 0},
	{B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER, 0}, "get or set duck", 0, {}, {}, {}},
	{"feet", {0}, {0}, "can do anything", 0, {}, {}, {}}, {0} };
void f(BMessage* m) { BPropertyInfo info(p); m->AddFlat("messages", &info); }'
check labels '#include <InterfaceDefs.h>
#include <string.h>
static_assert(sizeof(B_UTF8_ELLIPSIS) == 4 && sizeof(B_UTF8_COPYRIGHT) == 3, "UTF-8");
size_t f() { return strlen("Save" B_UTF8_ELLIPSIS) + strlen(B_UTF8_OPEN_QUOTE B_UTF8_CLOSE_QUOTE
	B_UTF8_REGISTERED B_UTF8_TRADEMARK B_UTF8_SMILING_FACE B_UTF8_HIROSHI); }'
check window '#include <Window.h>
void f(BWindow* w) { BList l; l.AddItem(w); w->Lock(); w->Unlock(); }'
check view '#include <View.h>
void f(BView* v) { v->SetHighColor(make_color(1, 2, 3)); v->FillRect(v->Bounds());
	BMessage m(B_MOUSE_DOWN); v->MessageReceived(&m); }'
check storage '#include <StorageKit.h>
void f() { BFile file("/tmp/x", B_READ_WRITE | B_CREATE_FILE); off_t size;
	file.GetSize(&size); entry_ref ref; get_ref_for_path("/tmp/x", &ref); BPath p(&ref);
	BEntry e(&ref); e.Exists(); BPositionIO* io = &file; io->Seek(0, SEEK_SET); }'
check entry '#include <Entry.h>
void f(BEntry* e) { time_t t; e->GetModificationTime(&t); e->IsDirectory(); }'
check path '#include <Path.h>
void f(BPath* p, BFlattenable* object) { object = p; (void)object->TypeCode(); }'
check file '#include <File.h>
void f(BFile* f) { f->WriteAttr("a", B_STRING_TYPE, 0, "x", 2); }'
check umbrellas '#include <AppKit.h>
#include <InterfaceKit.h>
#include <KernelKit.h>
#include <StorageKit.h>
#include <SupportKit.h>
void f(BLooper* l) { BAutolock lock(l); BLocker locker; swap_data(B_INT32_TYPE, 0, 0,
	B_SWAP_ALWAYS); bool b = is_kind_of(l, BHandler); (void)b; BString s; s << "x"; }'
check be '#include <Be.h>
int main() { BApplication app("application/x-vnd.test"); BWindow* w = new BWindow(BRect(0, 0, 9, 9),
	"t", B_TITLED_WINDOW, 0); w->Show(); BFile f; BString s; snooze(1); app.Run(); return 0; }'
check list '#include <List.h>
void f(BList* l) { void** items = (void**)l->Items(); (void)items; }'

exit $failed
