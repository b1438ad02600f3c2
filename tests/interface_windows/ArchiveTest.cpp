// Archiving views: a deep archive rebuilds the whole subtree through
// instantiate_object, with frames, names, flags, modes and drawing state.

#include "WindowTestSupport.h"

#include <Archivable.h>
#include <Message.h>

namespace {

// Checks what survives when a view tree is flattened into a BMessage and rebuilt from it. The
// first test gives each setting of a root view a distinct value, archives it deep, rebuilds it
// with instantiate_object and reads the values back, then repeats the archive shallow. The second
// hands BView::Instantiate small handmade messages to see what is refused and what is filled in.
// Both run on top of NoServerTest.
typedef NoServerTest ArchiveTest;

// A class whose code instantiate_object cannot find from its archive.
class UnknownView : public BView {
public:
	UnknownView() : BView(BRect(0, 0, 3, 3), "unknown", B_FOLLOW_NONE, 0) {}

	status_t Archive(BMessage* archive, bool deep) const override
	{
		status_t status = BView::Archive(archive, deep);
		// AddString appends, so this becomes a further value of "class" behind what BView::Archive
		// stored and does not replace it. The added name matches no class, which is what makes the
		// rebuild of this view fail.
		if (status == B_OK)
			status = archive->AddString("class", "unknown");
		return status;
	}
};

}  // namespace

TEST_F(ArchiveTest, DeepRoundTripRebuildsTheSubtree)
{
	BView root(BRect(10, 20, 109, 69), "root", B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_FRAME_EVENTS);
	root.SetViewColor(make_color(1, 2, 3));
	root.SetHighColor(make_color(4, 5, 6, 7));
	root.SetLowColor(make_color(8, 9, 10));
	root.SetDrawingMode(B_OP_ALPHA);
	root.SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_COMPOSITE);
	root.SetPenSize(3);
	root.MovePenTo(4, 5);
	root.SetFontSize(17);
	// The children are on the heap because a BView deletes its children when it is destroyed; only
	// the root may live on the stack.
	BView* first = new BView(BRect(1, 1, 10, 10), "first", B_FOLLOW_RIGHT, 0);
	// A view without a name must come back with a NULL name, not an empty one.
	BView* nameless = new BView(BRect(2, 2, 5, 5), NULL, B_FOLLOW_NONE, B_WILL_DRAW);
	BView* grandchild = new BView(BRect(0, 0, 1, 1), "grandchild", B_FOLLOW_NONE, 0);
	first->AddChild(grandchild);
	root.AddChild(first);
	root.AddChild(nameless);
	root.AddChild(new UnknownView());

	BMessage archive;
	ASSERT_EQ(B_OK, root.Archive(&archive, true));
	EXPECT_STREQ("BView", archive.FindString("class"));
	// A plain BView stores a single class name; a value at index 1 would be an extra one such as
	// UnknownView adds.
	EXPECT_FALSE(archive.HasString("class", 1));
	EXPECT_STREQ("root", archive.FindString("_name"));
	EXPECT_EQ(BRect(10, 20, 109, 69), archive.FindRect("_frame"));

	BArchivable* object = instantiate_object(&archive);
	// The cast gives NULL both when nothing was instantiated and when the object is not a view, so
	// the one assertion below covers both.
	BView* copy = dynamic_cast<BView*>(object);
	ASSERT_NE(nullptr, copy);
	EXPECT_STREQ("root", copy->Name());
	EXPECT_EQ(root.Frame(), copy->Frame());
	EXPECT_EQ((uint32)B_FOLLOW_ALL_SIDES, copy->ResizingMode());
	EXPECT_EQ(B_WILL_DRAW | B_FRAME_EVENTS, copy->Flags());
	EXPECT_EQ(make_color(1, 2, 3), copy->ViewColor());
	EXPECT_EQ(make_color(4, 5, 6, 7), copy->HighColor());
	EXPECT_EQ(make_color(8, 9, 10), copy->LowColor());
	EXPECT_EQ(B_OP_ALPHA, copy->DrawingMode());
	source_alpha sourceAlpha;
	alpha_function alphaFunction;
	copy->GetBlendingMode(&sourceAlpha, &alphaFunction);
	EXPECT_EQ(B_CONSTANT_ALPHA, sourceAlpha);
	EXPECT_EQ(B_ALPHA_COMPOSITE, alphaFunction);
	EXPECT_FLOAT_EQ(3, copy->PenSize());
	EXPECT_EQ(BPoint(4, 5), copy->PenLocation());
	BFont font;
	copy->GetFont(&font);
	EXPECT_FLOAT_EQ(17, font.Size());

	// The children come back in order; one whose code is not found is left
	// out, the rest stay.
	ASSERT_EQ(2, copy->CountChildren());
	// Three children were archived, first, nameless and the unknown one, and two are expected, so
	// nameless keeps index 1.
	EXPECT_STREQ("first", copy->ChildAt(0)->Name());
	EXPECT_EQ(BRect(1, 1, 10, 10), copy->ChildAt(0)->Frame());
	EXPECT_EQ((uint32)B_FOLLOW_RIGHT, copy->ChildAt(0)->ResizingMode());
	EXPECT_EQ(NULL, copy->ChildAt(1)->Name());
	EXPECT_EQ(BRect(2, 2, 5, 5), copy->ChildAt(1)->Frame());
	ASSERT_NE(nullptr, copy->FindView("grandchild"));
	EXPECT_EQ(BRect(0, 0, 1, 1), copy->FindView("grandchild")->Frame());
	// The rebuilt tree belongs to the caller, and deleting its root takes the children along.
	delete copy;

	// Without deep the children are left out of the message altogether, so the rebuilt root stands
	// alone.
	BMessage shallow;
	ASSERT_EQ(B_OK, root.Archive(&shallow, false));
	EXPECT_FALSE(shallow.HasMessage("_views"));
	BView* alone = dynamic_cast<BView*>(instantiate_object(&shallow));
	ASSERT_NE(nullptr, alone);
	EXPECT_EQ(0, alone->CountChildren());
	delete alone;
}

TEST_F(ArchiveTest, InstantiateWantsABViewArchive)
{
	BMessage archive;
	archive.AddString("class", "BHandler");
	// The frame is valid here, so the class name is what makes Instantiate return NULL.
	archive.AddRect("_frame", BRect(0, 0, 9, 9));
	EXPECT_EQ(NULL, BView::Instantiate(&archive));

	// What is missing takes the defaults.
	BMessage bare;
	bare.AddString("class", "BView");
	BView* view = dynamic_cast<BView*>(BView::Instantiate(&bare));
	ASSERT_NE(nullptr, view);
	// With no "_frame" in the message the view gets an invalid rectangle, one whose right or
	// bottom lies before its left or top.
	EXPECT_FALSE(view->Frame().IsValid());
	EXPECT_EQ(NULL, view->Name());
	EXPECT_EQ(make_color(255, 255, 255), view->ViewColor());
	delete view;
}
