// Pausing and resting as a person does it in the running sample, in a window of an X server with
// the X server's own pointer (xdotool): the action bar's Pause stops the world with the pause text
// over it, its Rest is refused with the reason over the bar while the meadow's beasts live, and
// with them made peaceable Rest rests the party from the pause. Then the inventory opens by its key,
// the pointer at rest on the sword shows its name, items are dragged between its slots and to the
// ground, coins are taken off it, and a tonic is drunk with Use; the party buys a tonic at the
// lamplighter's store; last the action bar switches weapons, lists a spell and opens the side
// screens. The character is a mage: it learns the dart from its primer, memorises it from the
// spell book its key opens, and fills the ring's contingency with it in the book. Last the ledger
// clerk's second reply marks the warden's entry done, the lamplighter's store serves a drink, sells
// arrows and buys a cloak, the satchel takes an arrow in and gives it back, the warden's shrine
// mends the wounded member, and Sefa joins the party by her reply, her portrait in the column;
// badly hurt, the cleric rests with the party and her mending heals her first. Then the quick-save
// key keeps all that; before the quick-load key puts it back, a sling and its bullets go from the
// ground page onto a quick weapon slot and into the quiver, and the sling's bar button fires a
// bullet at a foe. The clerk's farewell ends the tale:
// the epilogue, the finale and credits movies skipped, the credits' text and the start menu again.
// The harness script (rest.lua) only watches and asks; each step is checked in a picture of the X
// screen too.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "road/player_session.h"

namespace {

class PlayerRest : public test::PlayerSession {
protected:
    void SetUp() override {
        PlayerSession::SetUp();
        SetUpRoad("rest.lua");
    }
};

TEST_F(PlayerRest, PauseShowsItsTextAndRestIsRefusedWithItsReasonThenRestsFromThePauseAndItemsMove) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    const std::string& out = m_child.Output();
    // The start-up movies, each skipped with Escape as the player comes in.
    EXPECT_NE(out.find("PLAYER: movie skipped LOGO\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: movie skipped OPENING\n"), std::string::npos) << out;

    EXPECT_NE(out.find("PLAYER: paused true, text \"Paused\" in SAMPLE\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: rest refused \"You cannot rest now: there are enemies nearby.\" shown true, time 0\n"),
              std::string::npos)
        << out;
    // The first rest dreams the hall's dream; Wake ends it.
    EXPECT_NE(out.find("PLAYER: dream shown true, dream 1, text \"You dream of the hall's lamps going out one by one, "
                       "and of a voice in the reeds that knows your name.\"\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(m_shots.count("dream"), 1u);
    EXPECT_NE(m_shots["dream"].rgb, m_shots["refused"].rgb) << "the dream's text over the world";
    const std::string rested = test::LineAfter(out, "PLAYER: rested ");
    int ticks = 0, before = 0, maximum = 0, after = 0, maximumAfter = 0;
    ASSERT_EQ(std::sscanf(rested.c_str(), "%d ticks, hit points %d of %d to %d of %d", &ticks, &before, &maximum, &after,
                          &maximumAfter),
              5)
        << rested;
    // Eight hours, less the tick a stop of the clock takes back; a few frames of play after it.
    EXPECT_GE(ticks, 36000 - 2) << rested;
    EXPECT_LT(ticks, 36000 + 60) << rested;
    // The mode's ten hit points, up to the maximum the member had when it lay down (the state
    // refresh after it may move the maximum).
    EXPECT_EQ(after, std::min(before + 10, maximum)) << rested;
    EXPECT_GT(after, before) << rested;
    EXPECT_NE(rested.find("paused false, pause text \"\""), std::string::npos) << rested;

    // The wakeful charm on a ring finger forbids resting with its own words; taken off, the party
    // rests its eight hours.
    EXPECT_NE(out.find("PLAYER: charm worn, ring VMWAKECH, backpack -\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the charm refuses rest \"The charm whispers in your ear: you cannot sleep while it is "
                       "worn.\" shown true, time "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: charm taken off, ring -, backpack VMWAKECH\n"), std::string::npos) << out;
    const std::string free = test::LineAfter(out, "PLAYER: rested without the charm, ");
    int freeTicks = 0;
    ASSERT_EQ(std::sscanf(free.c_str(), "%d ticks", &freeTicks), 1) << free;
    EXPECT_GE(freeTicks, 36000 - 2) << free;

    // The inventory by its key; the sword dragged to the backpack and back to the hand; the bow laid
    // on the ground page (the pile at the member's feet holds it) and picked up into the backpack;
    // the tonic chosen and drunk with Use, healing the member once the world runs again.
    EXPECT_NE(out.find("PLAYER: inventory true, hand EDGE01\n"), std::string::npos) << out;
    // The screen's tables carry the member's record: its name, hit points, strength, armour class,
    // attacks and the empty gloves slot's image.
    const std::string record = test::LineAfter(out, "PLAYER: record ");
    char memberName[32] = {}, attacks[8] = {}, emptyImage[16] = {};
    int hp = 0, hpMax = 0, strength = 0, armour = 0;
    ASSERT_EQ(std::sscanf(record.c_str(), "%31[^,], hit points %d/%d, strength %d, armour %d, attacks %7[^,], slot 8 %15s",
                          memberName, &hp, &hpMax, &strength, &armour, attacks, emptyImage),
              7)
        << record;
    EXPECT_STREQ(memberName, "Merel") << record;
    EXPECT_GT(hp, 0) << record;
    EXPECT_LE(hp, hpMax) << record;
    EXPECT_GE(strength, 3) << record;
    EXPECT_LE(strength, 25) << record;
    EXPECT_STREQ(attacks, "1") << record;
    EXPECT_STREQ(emptyImage, "STONGLET") << record;
    // The pointer at rest on the sword in the hand shows its tooltip, the sword's name.
    EXPECT_NE(out.find("PLAYER: the tooltip over the hand's EDGE01 reads Emberforged Shortsword\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: stowed, backpack EDGE01\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: wielded, hand EDGE01, backpack -\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: chose TONIC01, use text \"Drink\"\n"), std::string::npos) << out;
    const std::string drank = test::LineAfter(out, "PLAYER: drank, hit points ");
    int wounded = 0, healed = 0;
    ASSERT_EQ(std::sscanf(drank.c_str(), "%d to %d", &wounded, &healed), 2) << drank;
    EXPECT_GT(healed, wounded) << drank;
    EXPECT_NE(drank.find("world true, backpack -"), std::string::npos) << drank;
    EXPECT_NE(out.find("PLAYER: dropped, hand -, ground BOW01, pages 1, pile BOW01\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: picked up, backpack BOW01, ground -\n"), std::string::npos) << out;
    // The cursed trinket stays where it is worn, the notice line telling why.
    EXPECT_NE(out.find("PLAYER: cursed, amulet THRNTRNK, backpack -, text \"The curse holds it fast: it will not "
                       "come off.\"\n"),
              std::string::npos)
        << out;
    // The warden's ring is refused another character's backpack with its text; it stays in the hand
    // and goes back to the ground.
    EXPECT_NE(out.find("PLAYER: ring refused, backpack -, ground -, text \"That ring is the warden's; it will not "
                       "stay with anyone else.\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: ring laid down, backpack -, ground WARDRING\n"), std::string::npos) << out;

    // The coins laid at the member's feet, dragged off the ground page, are the party's.
    int goldFrom = 0, goldTo = 0;
    const std::string coins = test::LineAfter(out, "PLAYER: coins taken, party gold ");
    ASSERT_EQ(std::sscanf(coins.c_str(), "%d to %d", &goldFrom, &goldTo), 2) << coins;
    EXPECT_EQ(goldTo, goldFrom + 40) << coins;
    EXPECT_NE(coins.find(", ground -, backpack -"), std::string::npos) << coins;

    // The mage's books: the dart learnt from its primer with Use, memorised from the book its key
    // opens into a free slot and made ready by a rest; the ring's use opens the book on its
    // contingency, the ready dart stored with the first condition and target and confirmed, the
    // creature keeping it and the book listing it; the spent dart given up again.
    EXPECT_NE(out.find("PLAYER: chose VMDARTPR, use text "), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: learnt \"You have learned the spell.\", primer -\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the book open, menu true, enabled true, level 1, knows the dart true\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: memorised the dart, copies 1, ready 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: chose VMHELDRG, use text "), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the contingency open, stores 2, conditions 3, targets 1, dart ready 1 of 1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: stored Tinder Dart, dart ready 0 of 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: condition 1, target 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: confirmed, world true, the mage keeps SPWI101@2230\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the book lists 1 contingency, \"Hit points below half: Tinder Dart\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: gave the dart up, copies 0\n"), std::string::npos) << out;
    for (const char* name : {"book", "contingency", "contingencyFilled", "bookContingency"}) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        EXPECT_GT(m_shots[name].Colours(), 4u) << name << " is blank";
    }
    EXPECT_NE(m_shots["contingency"].rgb, m_shots["contingencyFilled"].rgb);

    // The lamplighter's fourth reply opens her store; a click on the tonic's row and one on Buy
    // charge the party the tonic's price.
    EXPECT_NE(out.find("PLAYER: her fourth reply 4. Have you anything for sale?\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the store opened on its drinks, buy and sell on button 1 \"Buy and sell\"\n"),
              std::string::npos)
        << out;
    int price = 0, goldBefore = 0, goldAfter = 0;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: the tonic marked for ").c_str(), "%d gold", &price), 1) << out;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: bought, party gold ").c_str(), "%d to %d", &goldBefore, &goldAfter),
              2)
        << out;
    EXPECT_GT(price, 1) << out;
    EXPECT_EQ(goldAfter, goldBefore - price) << out;
    // The rooms panel: the common room's description, then Rent rests the party a night for its
    // price and the store reports the hours slept.
    EXPECT_NE(out.find("PLAYER: the room chosen for 5 gold: A common room: a bench by the fire and a blanket.\n"),
              std::string::npos)
        << out;
    int roomFrom = 0, roomTo = 0;
    const std::string rented = test::LineAfter(out, "PLAYER: rented, party gold ");
    ASSERT_EQ(std::sscanf(rented.c_str(), "%d to %d", &roomFrom, &roomTo), 2) << out;
    EXPECT_EQ(roomTo, roomFrom - 5) << rented;
    EXPECT_NE(rented.find(": You rested for 8 hours and recovered "), std::string::npos) << rented;
    EXPECT_NE(out.find("PLAYER: left the store, its panel closed true, store open false\n"), std::string::npos) << out;

    // The action bar: the weapon buttons, whose tooltips name the weapons held after their keys,
    // switch the member to the bow and back to the sword; the spell button opens the context bar
    // listing the bolt, whose click starts its targeting; the left-hand panel's buttons open the
    // inventory and the journal. The bar's button names the row it shows.
    const std::string bar = test::LineAfter(out, "PLAYER: the bar in ");
    EXPECT_EQ(bar.rfind("115, kinds 29 30 ", 0), 0u) << bar;
    EXPECT_NE(bar.find(" 7 100"), std::string::npos) << "the guard button after the weapons: " << bar;
    EXPECT_NE(bar.find("weapon EDGE01, tooltips \"1 : Emberforged Shortsword\" \"2 : Ashwood Longbow\", label Arm"),
              std::string::npos)
        << bar;
    EXPECT_NE(out.find("PLAYER: the bow button, weapon SHAFT01\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the sword button, weapon EDGE01\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the context bar open true, state 116, kinds 34 35 36 37 38 39 40 41 42 43 44 56, "
                       "the bolt \"Spark Bolt\", label Cast\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the bolt targets, game state 2, mode 20\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the panels, state 120, kinds 34 35 36 37 38 39 40 41 100 100 100 100, context bar "
                       "false, last label \"Items\", label Side\n"),
              std::string::npos)
        << out;
    // Round the rows again to the spells after the bolt, the panels and the journal: the row is the
    // spells' under the context bar, and the bolt's slot targets again instead of opening a side
    // screen.
    EXPECT_NE(out.find("PLAYER: the spells again, kinds 34 35 36 37 38 39 40 41 42 43 44 56, the bolt \"Spark Bolt\", "
                       "label Cast, context bar true\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the bolt targets again, bar 116, world true\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the bar opened the inventory true\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the bar opened the journal true\n"), std::string::npos) << out;
    for (const char* name : {"bar", "spells"}) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        EXPECT_GT(m_shots[name].Colours(), 4u) << name << " is blank";
    }
    EXPECT_NE(m_shots["bar"].rgb, m_shots["spells"].rgb);

    // The warden's shelter reply opens her entry as a task; the ledger clerk's second reply, clicked
    // with the pointer, marks it done.
    EXPECT_NE(out.find("PLAYER: shelter asked, entry 510 kind 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the clerk's second reply 2. Tell the warden her errand is done"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the clerk done, entry 510 kind 2\n"), std::string::npos) << out;
    // The lamplighter's store again: a drink charged, a stack of arrows bought into the pack, the
    // cloak sold for what the store offered.
    int from = 0, to = 0, offered = 0, packed = 0;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: a drink, party gold ").c_str(), "%d to %d", &from, &to), 2) << out;
    EXPECT_LT(to, from) << out;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: the arrows marked for ").c_str(), "%d gold", &price), 1) << out;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: arrows bought, party gold ").c_str(), "%d to %d, %d in the pack",
                          &from, &to, &packed),
              3)
        << out;
    EXPECT_EQ(to, from - price) << out;
    EXPECT_EQ(packed, 20) << out;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: the cloak offered for ").c_str(), "%d gold", &offered), 1) << out;
    const std::string sold = test::LineAfter(out, "PLAYER: the cloak sold, party gold ");
    ASSERT_EQ(std::sscanf(sold.c_str(), "%d to %d", &from, &to), 2) << out;
    EXPECT_GT(offered, 0) << sold;
    EXPECT_EQ(to, from + offered) << sold;
    EXPECT_NE(sold.find("cloaks in the pack 0"), std::string::npos) << sold;
    // The satchel opened with the inventory's Use is a store of its own: one arrow of the stack put
    // in with Sell, and taken out again with Buy.
    EXPECT_NE(out.find("PLAYER: chose SATCHL01, use text \"Open\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the satchel open, arrows inside false, icon STORBAG\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the arrows in the satchel true, 19 left in the pack\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the arrows out again, inside false, 20 in the pack\n"), std::string::npos) << out;
    // The warden's shrine, a temple of two cures and identifying: the mending bought for the
    // wounded member heals it.
    EXPECT_NE(out.find("PLAYER: the warden's reply 6. Is there a shrine in the hall where hurts are tended?\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the shrine \"The Warden's Shrine\" open on its cures, chooser \"Healing\" \"Identify\", "
                       "cures \"Mending Touch\" \"Breath Returned\", icon STORTMPL\n"),
              std::string::npos)
        << out;
    int hurt = 0, mended = 0;
    const std::string cure = test::LineAfter(out, "PLAYER: mended, hit points ");
    ASSERT_EQ(std::sscanf(cure.c_str(), "%d to %d, party gold %d to %d", &hurt, &mended, &from, &to), 4) << out;
    EXPECT_GT(mended, hurt) << cure;
    EXPECT_EQ(to, from - 10) << cure;
    for (const char* name : {"shrine", "satchelIn"}) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        EXPECT_GT(m_shots[name].Colours(), 4u) << name << " is blank";
    }
    EXPECT_NE(m_shots["shrine"].rgb, m_shots["satchelIn"].rgb);

    // Sefa, clicked and answered with her first reply, joins: the portrait column shows her, her
    // portrait's tip her name and hit points.
    EXPECT_NE(out.find("PLAYER: Sefa's first reply 1. Walk with us.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: Sefa joined, the party 2 strong, the second portrait's tip Sefa Marrowind / 14/14\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(m_shots.count("joined"), 1u);
    EXPECT_NE(m_shots["joined"].rgb, m_shots["satchelIn"].rgb);

    // Sefa is a cleric: badly hurt, she rests with the party by the rest button, and her mending
    // is cast on her first (its 8 hit points, then the rest's 10, up to her maximum); the message
    // box tells of both healings.
    const std::string byHer = test::LineAfter(out, "PLAYER: mended on the rest, hit points ");
    int mendFrom = 0, mendMost = 0, mendTo = 0;
    ASSERT_EQ(std::sscanf(byHer.c_str(), "%d of %d to %d", &mendFrom, &mendMost, &mendTo), 3) << out;
    EXPECT_GT(mendMost - mendFrom, 10) << "more hurt than the rest alone heals: " << byHer;
    EXPECT_EQ(mendTo, std::min(mendFrom + 8 + 10, mendMost)) << byHer;
    EXPECT_NE(byHer.find(", the box \"Healed 8\" \"Healed " + std::to_string(mendMost - mendFrom - 8) + "\""),
              std::string::npos)
        << byHer;
    ASSERT_EQ(m_shots.count("mended"), 1u);
    EXPECT_NE(m_shots["mended"].rgb, m_shots["joined"].rgb);
    // Her book, opened by its key after the rest, shows the spent copy of the mending ready again.
    const std::string book = test::LineAfter(out, "PLAYER: her book after the rest, ");
    int ready = 0, copies = 0;
    ASSERT_EQ(std::sscanf(book.c_str(), "\"%*[^\"]\", ready %d of %d", &ready, &copies), 2) << out;
    EXPECT_EQ(copies, 2) << book;
    EXPECT_EQ(ready, copies) << book;
    ASSERT_EQ(m_shots.count("mendBook"), 1u);
    EXPECT_NE(m_shots["mendBook"].rgb, m_shots["mended"].rgb);

    // After the save, a sling and its bullets dragged from the ground page onto a free quick weapon
    // slot and into the quiver; that slot's bar button takes the sling up (the bullets become the
    // weapon, the button naming the sling as their launcher) and a click on the warden fires one.
    const std::string sling = test::LineAfter(out, "PLAYER: the sling on quick weapon slot ");
    int quick = 0, bulletsIn = 0, quiver = 0;
    ASSERT_EQ(std::sscanf(sling.c_str(), "%d, %d bullets in quiver slot %d", &quick, &bulletsIn, &quiver), 3) << out;
    EXPECT_EQ(bulletsIn, 20) << sling;
    const std::string slingButton = test::LineAfter(out, "PLAYER: the sling button ");
    EXPECT_EQ(slingButton.rfind(std::to_string(quick) + ", weapon BULLET01, its buttons BULLET01:20@4124#", 0), 0u)
        << slingButton;
    int bulletsFrom = 0, bulletsTo = 0;
    const std::string flies = test::LineAfter(out, "PLAYER: a bullet flies, ");
    ASSERT_EQ(std::sscanf(flies.c_str(), "%d bullets to %d", &bulletsFrom, &bulletsTo), 2) << out;
    EXPECT_EQ(bulletsTo, bulletsFrom - 1) << flies;
    for (const char* name : {"sling", "slingShot"}) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        EXPECT_GT(m_shots[name].Colours(), 4u) << name << " is blank";
    }
    EXPECT_NE(m_shots["sling"].rgb, m_shots["slingShot"].rgb);

    // Saved and loaded back with the keys: what the party did before the save is there after the
    // load (the clerk's done mark, the pack, the gold, Sefa in the party) and the clock is back at
    // the save.
    const std::string saved = test::LineAfter(out, "PLAYER: quick saved, ");
    EXPECT_EQ(saved.rfind("entry 510 kind 2, arrows 20, ", 0), 0u) << saved;
    EXPECT_NE(saved.find(", party 2"), std::string::npos) << saved;
    EXPECT_EQ(test::LineAfter(out, "PLAYER: quick loaded, "), saved + ", clock back true") << out;
    // The clerk's farewell ends the tale: the epilogue, the finale and credits movies skipped with
    // Escape, the credits' text, and its Done brings back the start menu with no game running.
    EXPECT_NE(out.find("PLAYER: the clerk's reply 5. Farewell, clerk. The road goes on without me.\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the epilogue \"The ledger is closed, the lamps are lit, and the road goes on without you. "
                       "So ends the tale of the hall at Ashcrest.\" picture EPILPIC\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the end skipped FINALE\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the end skipped CREDITS\n"), std::string::npos) << out;
    EXPECT_NE(test::LineAfter(out, "PLAYER: the credits ").find("Thank you for playing."), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: back at the start menu, area nil\n"), std::string::npos) << out;
    for (const char* name : {"epilogue", "credits", "startAgain"}) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        EXPECT_GT(m_shots[name].Colours(), 4u) << name << " is blank";
    }
    EXPECT_NE(m_shots["epilogue"].rgb, m_shots["credits"].rgb);
    EXPECT_NE(m_shots["credits"].rgb, m_shots["startAgain"].rgb);

    // The pictures of the X screen show something, each differs from the one before.
    ASSERT_NO_FATAL_FAILURE(ExpectShotsInOrder({"hall", "paused", "refused", "rested", "inventory", "tooltip",
        "wielded", "dropped", "pickedUp", "cursed", "goldTaken", "ringRefused", "drunk", "store", "marked",
        "bought"}));
}

}  // namespace
