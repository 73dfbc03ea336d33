// The protocol driver.
//
// [SECTION] State: pending commands and the pointer schedule
// [SECTION] Frames: the phase hooks
// [SECTION] Requests: dispatch
// [SECTION] Commands: objects and fields
// [SECTION] Commands: pointer gestures
// [SECTION] Commands: frames and time
// [SECTION] Commands: the rest
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/automation/Automation.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/automation/Inspect.h"
#include "engine/automation/Protocol.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/input/BackKey.h"
#include "engine/input/EventSystem.h"
#include "engine/input/PointerEvents.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "engine/trace/Trace.h"

namespace engine::automation {

// ---------------------------------------------------------------------------------------------
// [SECTION] State: pending commands and the pointer schedule

struct Driver::Impl {
    // At most one command waits at a time, and this holds all that is needed to answer it later:
    // the request itself is gone by the time the frames have run. Handle refuses a new request
    // while one exists, so the fields never mix two commands.
    struct Pending {
        enum class Kind { Frames, RealSeconds, Quit };
        Kind kind = Kind::Frames;
        // Kept as plain JSON and echoed back unchanged in the final answer, so the sender can
        // match it to the request.
        nlohmann::json id;
        long long framesLeft = 0;  // Frames
        // Compared with Time::unscaledTime() in FrameEnd, so the value must be a point on that
        // clock and not a duration.
        double untilRealTime = 0;  // RealSeconds
        // When set, the command ends at the first frame whose end finds it true; the frame count
        // or the time is then only the upper limit.
        std::optional<Condition> until;
        // Counts upwards for the answer, apart from framesLeft, which counts down. A condition met
        // early therefore still reports the number of frames that really ran.
        long long framesRun = 0;
        // Merged after the frame counters, so a member with the same key as one of them would
        // replace it.
        OrderedJson extra = OrderedJson::object();  // members added to the final answer
    };
    struct Scheduled {
        // A value of Time::frameCount(), compared in FrameStart. An event whose frame has already
        // passed is still delivered, at the next input phase.
        long long frame;
        PointerEvent event;
    };
    using Handler = std::optional<OrderedJson> (Impl::*)(const Request&, const Args&);

    Settings settings;
    Output output;

    // Guards only posted and postedEnd. Everything else in Impl is touched without a lock and so
    // belongs to the main thread.
    std::mutex postMutex;
    std::deque<std::string> posted;
    // A flag and not an entry in the queue: it is looked at only once posted is empty, so the
    // lines already waiting are carried out before the input counts as ended.
    bool postedEnd = false;

    // True only while FrameStart runs. NextInputFrame needs it to know whether the current frame
    // can still deliver an event or whether the next one is the earliest.
    bool inFrameStart = false;
    // Set by CmdQuit or EndInput and not cleared again. From then on FrameStart takes no more
    // posted lines and Handle turns requests away.
    bool quit = false;
    // Being set is what busy() reports. FrameEnd clears it for frame and time waits; a Quit entry
    // stays until RunEnded.
    std::optional<Pending> pending;
    std::deque<Scheduled> schedule;  // by frame, then in the order scheduled

    long long lastScheduled = 0;  // the latest frame any gesture has an event in
    // The pointer as scheduled so far (what the last scheduled event leaves it at).
    bool pointerDown = false;
    // The button of the last scheduled press. Release and move reuse it, so a gesture spread over
    // several requests keeps one button without the caller repeating it.
    int pointerButton = 0;
    // This runs ahead of what the engine has seen: it changes when an event is scheduled, not when
    // it is delivered. A move sent right after a press thus starts from where the press will be.
    Vec2 pointer;

    // Each answer leaves through here as one line. Without an output function the answer is
    // dropped and the command still takes effect.
    void Answer(const OrderedJson& answer) {
        if (output) output(ToLine(answer));
    }

    // The frame whose input phase will see an event scheduled now.
    long long NextInputFrame() const {
        // With frameCount() at 10, a command handled inside the input phase of frame 10 can still
        // act in frame 10, because events are delivered after the lines are taken. Between frames
        // the same command has to aim at frame 11.
        return inFrameStart ? Time::frameCount() : Time::frameCount() + 1;
    }

    // Where a new gesture begins: in the next input phase, but never in a frame that an
    // earlier gesture still uses, so gestures sent back to back happen one after the other.
    long long GestureStart() const { return std::max(NextInputFrame(), lastScheduled + 1); }

    // Keeps the schedule sorted by frame, which FrameStart relies on when it looks only at the
    // front. lastScheduled only grows, so GestureStart places the next gesture after every event
    // scheduled so far, delivered or not.
    void Schedule(long long frame, PointerEvent event) {
        lastScheduled = std::max(lastScheduled, frame);
        // upper_bound lands behind all events of the same frame. Into frames 5, 7, 8 a new 7 goes
        // between 7 and 8, so a press and a release scheduled for one frame stay in that order.
        auto it = std::upper_bound(schedule.begin(), schedule.end(), frame,
                                   [](long long f, const Scheduled& s) { return f < s.frame; });
        schedule.insert(it, Scheduled{frame, event});
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] Frames: the phase hooks

    void FrameStart() {
        // Set before any line is handled, so that gestures among the posted lines are scheduled
        // for this very frame and go out in the loop below.
        inFrameStart = true;
        // Takes posted lines one by one until the queue is empty, a command starts to wait, or a
        // quit arrives. Lines left behind stay queued in order and are tried again at the next
        // input phase.
        for (;;) {
            if (pending || quit) break;
            std::optional<std::string> line;
            bool ended = false;
            {
                // The lock covers only taking the line, not carrying it out. A slow command
                // therefore doesn't hold up the thread that calls Post.
                std::lock_guard lock(postMutex);
                if (!posted.empty()) {
                    line = std::move(posted.front());
                    posted.pop_front();
                } else {
                    // Read in the same locked section that found the queue empty, so a line posted
                    // before the end was announced cannot be skipped.
                    ended = postedEnd;
                }
            }
            if (line) {
                // Handle may set pending or quit, which is why the loop tests both again before it
                // takes another line.
                Handle(*line);
                continue;
            }
            if (ended) EndInput();
            break;
        }
        // Delivery also goes on while a command is pending: a "step" sent after a drag is what
        // lets the drag's events reach the engine.
        long long frame = Time::frameCount();
        while (!schedule.empty() && schedule.front().frame <= frame) {
            // A reference into the front element, so the element must stay in the queue until
            // Trace and Inject have used it; popping first would leave it dangling.
            const PointerEvent& e = schedule.front().event;
            // Indexed with the numeric value of the event type, so the order of the names must
            // match the order of the enumerators: down, move, up.
            static constexpr const char* kNames[] = {"input.down", "input.move", "input.up"};
            // Traced before the event is injected, so the input line stands in the trace ahead of
            // whatever the engine emits while reacting to it.
            Trace::Emit(
                kNames[static_cast<int>(e.type)],
                {{"x", e.screenPosition.x}, {"y", e.screenPosition.y}, {"button", e.button}});
            EventSystem::Inject(e);
            schedule.pop_front();
        }
        inFrameStart = false;
    }

    // Runs once per frame in the draw phase and decides whether the waiting command is finished.
    // Quit is left out because its answer is due only when the run is over, from RunEnded.
    void FrameEnd() {
        if (!pending || pending->kind == Pending::Kind::Quit) return;
        Pending& p = *pending;
        ++p.framesRun;
        bool done = false;
        bool met = false;
        // Tested after this frame has been counted and before the limit, so a condition that comes
        // true in the very last allowed frame is reported as met.
        if (p.until) met = Evaluate(*p.until);
        if (met) {
            done = true;
        } else if (p.kind == Pending::Kind::Frames) {
            // Decrements first and then compares: a step of 3 goes to 2, 1, 0 and finishes at the
            // end of the third frame.
            done = --p.framesLeft <= 0;
        } else {
            done = Time::unscaledTime() >= p.untilRealTime;
        }
        if (!done) return;
        OrderedJson fields = FrameFields(p.framesRun);
        // The "met" member appears only when a condition was given; false means that the limit was
        // reached first.
        if (p.until) fields["met"] = met;
        for (auto it = p.extra.begin(); it != p.extra.end(); ++it) fields[it.key()] = it.value();
        // The id is copied out because p refers into pending, which the next line destroys.
        // Clearing before answering means that the output function already finds the driver free.
        nlohmann::json id = p.id;
        pending.reset();
        Answer(OkAnswer(id, fields));
    }

    static OrderedJson FrameFields(long long framesRun) {
        OrderedJson fields = OrderedJson::object();
        fields["frames"] = framesRun;
        fields["frame"] = Time::frameCount();
        fields["time"] = Time::time();
        fields["realTime"] = Time::realtimeSinceStartup();
        return fields;
    }

    // Does nothing the second time, so the engine gets one Quit call from here even if the end of
    // input is reported twice or follows a "quit" command. A command still waiting is left alone;
    // FrameEnd or RunEnded answers it.
    void EndInput() {
        if (quit) return;
        quit = true;
        // The input can end when no engine exists, and then only the flag is set.
        if (Engine::exists()) Engine::current().Quit();
    }

    void RunEnded(std::string_view reason) {
        // Events not yet delivered are dropped, as no input phase is expected to take them any
        // more.
        schedule.clear();
        if (!pending) return;
        // Moved out and cleared first, so busy() is already false when the answer goes out and a
        // second call finds nothing to answer.
        Pending p = std::move(*pending);
        pending.reset();
        if (p.kind == Pending::Kind::Quit) {
            OrderedJson fields = OrderedJson::object();
            fields["frame"] = Time::frameCount();
            fields["time"] = Time::time();
            Answer(OkAnswer(p.id, fields));
        } else {
            Answer(ErrorAnswer(p.id, "the run ended (" + std::string(reason) + ") after " +
                                         std::to_string(p.framesRun) + " frame(s)"));
        }
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] Requests: dispatch

    void Handle(std::string_view line) {
        // A line of nothing but spaces, tabs or line ends gets no answer at all, so a sender that
        // counts answers must not count such lines.
        if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
        // A line that doesn't parse is answered before the busy and quit checks, with whatever id
        // the parser returned.
        ParseResult parsed = ParseRequest(line);
        if (!parsed.request) {
            Answer(ErrorAnswer(parsed.id, parsed.error));
            return;
        }
        // Refers into parsed, which lives until the end of this function. Whatever a waiting
        // command needs beyond that has to be copied into its Pending.
        const Request& request = *parsed.request;
        if (pending) {
            // The app should not hand over a request while busy; answer rather than lose it.
            Answer(
                ErrorAnswer(request.id, "busy: the previous command is still waiting for frames"));
            return;
        }
        if (quit) {
            Answer(ErrorAnswer(request.id, "the run is ending"));
            return;
        }
        static const std::map<std::string, Handler, std::less<>> kCommands = {
            {"info", &Impl::CmdInfo},
            {"find", &Impl::CmdFind},
            {"hierarchy", &Impl::CmdHierarchy},
            {"get", &Impl::CmdGet},
            {"fields", &Impl::CmdFields},
            {"tap", &Impl::CmdTap},
            {"press", &Impl::CmdPress},
            {"release", &Impl::CmdRelease},
            {"move", &Impl::CmdMove},
            {"drag", &Impl::CmdDrag},
            {"step", &Impl::CmdStep},
            {"run", &Impl::CmdRun},
            {"screenshot", &Impl::CmdScreenshot},
            {"scenes", &Impl::CmdScenes},
            {"time", &Impl::CmdTime},
            {"clock", &Impl::CmdClock},
            {"pause", &Impl::CmdPause},
            {"pref", &Impl::CmdPref},
            {"background", &Impl::CmdBackground},
            {"foreground", &Impl::CmdForeground},
            {"mark", &Impl::CmdMark},
            {"quit", &Impl::CmdQuit},
            {"back", &Impl::CmdBack},
            {"storm", &Impl::CmdStorm},
        };
        // The transparent comparison of std::less<> lets the map be searched without building a
        // key. A command is added by one entry here and a method with the Handler signature.
        auto it = kCommands.find(request.command);
        if (it == kCommands.end()) {
            std::string known;
            // The map is sorted by key, so the list of known commands in the message comes out in
            // alphabetical order.
            for (const auto& entry : kCommands) known += (known.empty() ? "" : ", ") + entry.first;
            Answer(ErrorAnswer(request.id,
                               "unknown command '" + request.command + "' (known: " + known + ")"));
            return;
        }
        // Checked once for all commands, because handlers such as CmdQuit and SetPaused call
        // Engine::current() without asking again.
        if (!Engine::exists()) {
            Answer(ErrorAnswer(request.id, "no engine is running"));
            return;
        }
        try {
            Args args(request.args);
            // A handler has three ways out: fields mean success now, an empty optional means the
            // answer comes later from FrameEnd or RunEnded, and an exception means an error
            // answer. A handler must not call Answer itself, or the request would be answered
            // twice.
            std::optional<OrderedJson> fields = (this->*(it->second))(request, args);
            if (fields) Answer(OkAnswer(request.id, *fields));
        } catch (const CommandError& e) {
            // The busy check above guarantees that anything pending here was set by this same
            // request. Clearing it stops the driver from waiting for, and later answering, a
            // request that gets its error now.
            pending.reset();
            Answer(ErrorAnswer(request.id, e.what()));
        } catch (const std::exception& e) {
            // Catches what is not a CommandError, for instance a JSON exception from a handler, so
            // that it ends as an answer and doesn't unwind into the app.
            pending.reset();
            Answer(ErrorAnswer(request.id, std::string("internal error: ") + e.what()));
        }
    }

    // A command that waits for frames: answered by FrameEnd (or at once when nothing is left).
    std::optional<OrderedJson> StartPending(Pending p) {
        // A condition that already holds is answered with 0 frames, so "step" with "until" costs
        // no frame when the awaited state is already there.
        if (p.until && Evaluate(*p.until)) {
            OrderedJson fields = FrameFields(0);
            fields["met"] = true;
            for (auto it = p.extra.begin(); it != p.extra.end(); ++it)
                fields[it.key()] = it.value();
            return fields;
        }
        // Only a frame count can be used up at the start. A RealSeconds wait always goes through
        // at least one FrameEnd, which is why CmdRun turns 0 seconds into a count of 0 frames.
        bool nothingToRun = p.kind == Pending::Kind::Frames ? p.framesLeft <= 0 : false;
        if (nothingToRun) {
            OrderedJson fields = FrameFields(0);
            // Reached only when the condition was tested above and didn't hold, so false is the
            // true result for a step of 0 frames. This makes such a step a plain query.
            if (p.until) fields["met"] = false;
            for (auto it = p.extra.begin(); it != p.extra.end(); ++it)
                fields[it.key()] = it.value();
            return fields;
        }
        pending = std::move(p);
        return std::nullopt;
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] Commands: objects and fields

    // The object a request names: the first match (an active one preferred), or with an
    // index the n-th of every match, as "find" with "all" lists them.
    static SceneObject& RequireObject(const std::string& nameOrPath,
                                      std::optional<std::size_t> index = std::nullopt) {
        // The index counts over the full match list. With 3 matches, 0 to 2 are valid and 3 raises
        // the error that names this range.
        if (index) {
            std::vector<SceneObject*> all = FindAllObjects(nameOrPath);
            if (*index >= all.size())
                throw CommandError(
                    "no object '" + nameOrPath + "' at index " + std::to_string(*index) + ": " +
                    (all.empty() ? "there is none in the loaded scenes"
                                 : "there are " + std::to_string(all.size()) + " (index 0 to " +
                                       std::to_string(all.size() - 1) + ")"));
            return *all[*index];
        }
        SceneObject* object = FindObject(nameOrPath);
        if (!object)
            throw CommandError("no object named '" + nameOrPath + "' in the loaded scenes");
        return *object;
    }

    // For conditions: the named object, or null (an index out of range included).
    static SceneObject* ObjectOrNull(const std::string& nameOrPath,
                                     std::optional<std::size_t> index) {
        // Conditions look the object up again at each evaluation and keep no pointer between
        // frames, so an object destroyed or created while waiting is noticed. The n-th match may
        // then be a different object from one frame to the next.
        if (!index) return FindObject(nameOrPath);
        std::vector<SceneObject*> all = FindAllObjects(nameOrPath);
        return *index < all.size() ? all[*index] : nullptr;
    }

    // Without an index a missing object is a normal result, {"exists":false}. With an index that
    // is out of range the request fails, since RequireObject throws.
    std::optional<OrderedJson> CmdFind(const Request&, const Args& args) {
        std::optional<std::string> name = args.String("name");
        std::optional<std::string> path = args.String("path");
        if (name && path) throw CommandError("give either 'name' or 'path', not both");
        if (!name && !path) throw CommandError("missing argument 'name' (or 'path')");
        std::string query = name ? *name : *path;
        if (query.empty()) throw CommandError("the name to find is empty");
        if (name && query.find('/') != std::string::npos)
            throw CommandError("'name' holds a '/': use 'path' for a path");
        std::optional<std::size_t> index = ObjectIndex(args);
        OrderedJson fields = OrderedJson::object();
        if (args.Bool("all", false)) {
            if (index) throw CommandError("give either 'all' or 'index', not both");
            std::vector<SceneObject*> all = FindAllObjects(query);
            fields["count"] = all.size();
            OrderedJson list = OrderedJson::array();
            for (std::size_t i = 0; i < all.size(); ++i) {
                // DescribeObject returns another JSON type than the answers use, so the value goes
                // through text to convert it. The index added here is the one that other commands
                // accept for the same query.
                nlohmann::json described = DescribeObject(*all[i]);
                described["index"] = i;
                list.push_back(OrderedJson::parse(described.dump()));
            }
            fields["objects"] = std::move(list);
            return fields;
        }
        SceneObject* object = index ? &RequireObject(query, index) : FindObject(query);
        fields["exists"] = object != nullptr;
        if (index) fields["index"] = *index;
        if (object) {
            nlohmann::json described = DescribeObject(*object);
            // Copies the members in this fixed order, so the answer reads the same way each time.
            // A member that the description lacks, such as bounds for an object without any, is
            // left out and not sent as null.
            for (const char* key : {"name", "path", "scene", "active", "activeSelf", "components",
                                    "children", "bounds", "boundsFrom", "center"})
                if (described.contains(key))
                    fields[key] = OrderedJson::parse(described[key].dump());
        }
        return fields;
    }

    // With "object" the answer is the one tree below that object and "scene" is not looked at.
    // Otherwise it lists the root trees of the loaded scenes followed by the persistent scene.
    std::optional<OrderedJson> CmdHierarchy(const Request&, const Args& args) {
        int depth = static_cast<int>(args.Int("depth", 64, 0, 1000));
        OrderedJson fields = OrderedJson::object();
        if (std::optional<std::string> object = args.String("object")) {
            fields["object"] = OrderedJson::parse(
                DescribeTree(RequireObject(*object, ObjectIndex(args)), depth).dump());
            return fields;
        }
        std::optional<std::string> only = args.String("scene");
        std::vector<Scene*> scenes;
        for (std::size_t i = 0; i < SceneManager::sceneCount(); ++i)
            scenes.push_back(SceneManager::GetSceneAt(i));
        scenes.push_back(&SceneManager::persistentScene());
        OrderedJson list = OrderedJson::array();
        for (Scene* scene : scenes) {
            // The filter applies to the persistent scene as well, so it can be asked for by its
            // own name.
            if (!scene || (only && scene->name() != *only)) continue;
            OrderedJson entry = OrderedJson::object();
            entry["scene"] = scene->name();
            entry["persistent"] = scene->isPersistent();
            OrderedJson roots = OrderedJson::array();
            for (SceneObject* root : scene->GetRootObjects())
                if (!root->isDying())
                    roots.push_back(OrderedJson::parse(DescribeTree(*root, depth).dump()));
            entry["roots"] = std::move(roots);
            list.push_back(std::move(entry));
        }
        // Only a filter that matches nothing is an error; a matching scene without roots still
        // yields an entry with an empty list.
        if (only && list.empty()) throw CommandError("no loaded scene named '" + *only + "'");
        fields["scenes"] = std::move(list);
        return fields;
    }

    struct ComponentRef {
        SceneObject* object = nullptr;
        Component* component = nullptr;  // null for the Transform pseudo-component
    };

    // Shared by "get" and "fields". Transform is accepted by name for any object and comes back as
    // a null component, which AllFields and ReadField take as the sign to use TransformFields.
    static ComponentRef RequireComponent(const Args& args) {
        SceneObject& object = RequireObject(args.RequireString("object"), ObjectIndex(args));
        std::string name = args.RequireString("component");
        auto index = static_cast<std::size_t>(args.Int("componentIndex", 0, 0, 1 << 20));
        if (name == "Transform") return {&object, nullptr};
        Component* component = FindComponent(object, name, index);
        if (!component) {
            std::string has;
            // The error lists what the object does have, under the same display names that the
            // request has to use.
            for (const auto& c : object.components())
                has += (has.empty() ? "" : ", ") + FieldRegistry::DisplayName(*c);
            throw CommandError("object '" + PathOf(object) + "' has no component '" + name + "'" +
                               (index ? " at index " + std::to_string(index) : "") +
                               " (it has: " + (has.empty() ? "none" : has) + "; and Transform)");
        }
        return {&object, component};
    }

    static nlohmann::json AllFields(const ComponentRef& ref) {
        return ref.component ? FieldRegistry::ReadAll(*ref.component)
                             : TransformFields(*ref.object);
    }

    // The component parameter serves only the error text; the lookup goes through ref. The field
    // names are likewise gathered for the message that lists the choices.
    static nlohmann::json ReadField(const ComponentRef& ref, const std::string& field,
                                    const std::string& component) {
        nlohmann::json value;
        bool found = false;
        std::vector<std::string> names;
        if (ref.component) {
            found = FieldRegistry::Read(*ref.component, field, value);
            if (!found) names = FieldRegistry::FieldNames(*ref.component);
        } else {
            nlohmann::json all = TransformFields(*ref.object);
            if (all.contains(field)) {
                value = all[field];
                found = true;
            }
            for (auto it = all.begin(); it != all.end(); ++it) names.push_back(it.key());
        }
        if (!found) {
            std::string list;
            for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
            throw CommandError("component '" + component + "' of '" + PathOf(*ref.object) +
                               "' shows no field '" + field + "' (fields: " + list + ")");
        }
        return value;
    }

    std::optional<OrderedJson> CmdGet(const Request& request, const Args& args) {
        // Without "field" this becomes the "fields" command, whose answer holds all values under
        // "fields" and has no "value" member.
        if (!args.Has("field")) return CmdFields(request, args);
        ComponentRef ref = RequireComponent(args);
        std::string component = args.RequireString("component");
        std::string field = args.RequireString("field");
        OrderedJson fields = OrderedJson::object();
        fields["object"] = PathOf(*ref.object);
        if (std::optional<std::size_t> index = ObjectIndex(args)) fields["index"] = *index;
        fields["component"] = component;
        fields["field"] = field;
        fields["value"] = OrderedJson::parse(ReadField(ref, field, component).dump());
        return fields;
    }

    std::optional<OrderedJson> CmdFields(const Request&, const Args& args) {
        ComponentRef ref = RequireComponent(args);
        OrderedJson fields = OrderedJson::object();
        fields["object"] = PathOf(*ref.object);
        if (std::optional<std::size_t> index = ObjectIndex(args)) fields["index"] = *index;
        fields["component"] = args.RequireString("component");
        fields["fields"] = OrderedJson::parse(AllFields(ref).dump());
        return fields;
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] Commands: pointer gestures

    struct Resolved {
        // A position on the screen, fixed when the command is handled. If the object moves before
        // the event is delivered, the event still goes to this point.
        Vec2 point;
        std::string object;                // path, when the target was an object
        std::optional<std::size_t> index;  // when the target named one by index

        // "object" (and "index") in a gesture's answer.
        void AddTo(OrderedJson& fields) const {
            if (object.empty()) return;
            fields["object"] = object;
            if (index) fields["index"] = *index;
        }
    };

    // Turns a target into a point: given coordinates pass through unchanged, while an object
    // yields the centre of its screen bounds. It throws for an object that is missing, inactive or
    // without bounds, so callers resolve before they schedule.
    static Resolved Resolve(const PointerTarget& target) {
        if (target.object.empty()) return {target.point, {}, {}};
        SceneObject& object = RequireObject(target.object, target.index);
        if (!object.activeInHierarchy())
            throw CommandError("object '" + PathOf(object) +
                               "' is not active, so it is not on the screen");
        std::optional<ScreenBounds> bounds = ScreenBoundsOf(object);
        if (!bounds)
            throw CommandError(
                "object '" + PathOf(object) +
                "' has no screen bounds (no UI rectangle, collider or sprite, or no main camera)");
        return {bounds->center(), PathOf(object), target.index};
    }

    static OrderedJson PointJson(Vec2 p) {
        OrderedJson j = OrderedJson::object();
        j["x"] = p.x;
        j["y"] = p.y;
        return j;
    }

    // What a press at the point would hit now, as a path (null when nothing).
    static OrderedJson HitAt(Vec2 p) {
        // Asks about the scene as it is now, not as it will be in the frame of the press. With
        // earlier gestures still queued, the object really hit may differ from the one reported.
        PointerHit hit = EventSystem::Raycast(p);
        if (SceneObject* o = hit.object.get()) return PathOf(*o);
        return nullptr;
    }

    static int Button(const Args& args) { return static_cast<int>(args.Int("button", 0, 0, 2)); }

    // The gesture's answer; with "wait" it is given once the last event's frame has run.
    std::optional<OrderedJson> GestureAnswer(const Request& request, const Args& args,
                                             OrderedJson fields, long long startFrame,
                                             long long endFrame) {
        // Both frame numbers are sent with or without "wait", so a caller can step just far enough
        // by itself.
        fields["startFrame"] = startFrame;
        fields["endFrame"] = endFrame;
        if (!args.Bool("wait", false)) return fields;
        Pending p;
        p.id = request.id;
        // Counts the last frame too. Between frames with frameCount() at 10, a tap with a hold of
        // 2 runs from 11 to 13, and 13 - 11 + 1 gives 3 frames to wait.
        p.framesLeft = endFrame - NextInputFrame() + 1;
        p.extra = std::move(fields);
        return StartPending(std::move(p));
    }

    // Builds an event and moves the scheduled pointer state along with it. It must therefore be
    // called in the order in which the events will be delivered, once for each event.
    PointerEvent Event(PointerEvent::Type type, Vec2 at, int button) {
        pointer = at;
        if (type == PointerEvent::Type::Down) {
            pointerDown = true;
            pointerButton = button;
        } else if (type == PointerEvent::Type::Up) {
            pointerDown = false;
        }
        return PointerEvent{type, at,
                            type == PointerEvent::Type::Move && !pointerDown ? 0 : button};
    }

    // Looks at the state after all scheduled events, so a tap may follow another tap that is still
    // queued, but not a press whose release hasn't been sent.
    void RequireUp(const char* command) const {
        if (pointerDown)
            throw CommandError(std::string(command) +
                               ": the pointer is already pressed; release it first");
    }

    std::optional<OrderedJson> CmdTap(const Request& request, const Args& args) {
        RequireUp("tap");
        Resolved at = Resolve(ParsePointerTarget(request.args));
        long long hold = args.Int("hold", 0, 0, 1000000);
        int button = Button(args);
        long long f0 = GestureStart();
        // With a hold of 0 both events fall in the same frame, and the sorted insert keeps the
        // press ahead of the release. A hold of 3 starting at frame 11 releases in frame 14.
        Schedule(f0, Event(PointerEvent::Type::Down, at.point, button));
        Schedule(f0 + hold, Event(PointerEvent::Type::Up, at.point, button));
        OrderedJson fields = OrderedJson::object();
        fields["at"] = PointJson(at.point);
        at.AddTo(fields);
        fields["hits"] = HitAt(at.point);
        return GestureAnswer(request, args, std::move(fields), f0, f0 + hold);
    }

    // Taps at seeded random points of the screen, `perSecond` of them for `seconds` of frames,
    // several in one frame when the rate asks for it; points inside an "avoid" object are drawn
    // again. For mashing: what a child's fists do to the scene flow.
    std::optional<OrderedJson> CmdStorm(const Request& request, const Args& args) {
        RequireUp("storm");
        const double seconds = args.Number("seconds", 1.0, 0.0, 3600.0);
        const double perSecond = args.Number("perSecond", 60.0, 0.0, 100000.0);
        const auto seed = static_cast<std::uint64_t>(
            args.Int("seed", 1, 0, std::numeric_limits<long long>::max()));
        // Rectangles are taken once, when the command arrives. An object without screen bounds
        // adds none, while a path that matches nothing fails the request.
        std::vector<Rect> avoid;
        if (args.Has("avoid")) {
            const nlohmann::json* list = &args.Raw("avoid");
            if (!list->is_array())
                throw CommandError("argument 'avoid' must be an array of object paths");
            for (const nlohmann::json& path : *list) {
                if (!path.is_string())
                    throw CommandError("argument 'avoid' must be an array of object paths");
                SceneObject& object = RequireObject(path.get<std::string>(), std::nullopt);
                if (std::optional<ScreenBounds> bounds = ScreenBoundsOf(object))
                    avoid.push_back(bounds->rect);
            }
        }
        // Every tap is scheduled up front: the total is bounded so one request cannot take the
        // memory (the tap-storm test asks for 30,000).
        constexpr double kMaxStormTaps = 100'000;
        if (seconds * perSecond > kMaxStormTaps)
            throw CommandError("a storm of more than 100000 taps (seconds x perSecond) is refused");
        // The length is counted in frames of settings.frameDelta, so the same request covers the
        // same number of frames on each run with the same settings.
        const int frames = static_cast<int>(std::lround(seconds / settings.frameDelta));
        const auto width = static_cast<float>(Screen::width());
        const auto height = static_cast<float>(Screen::height());
        std::mt19937_64 random(seed);
        // The upper limit is the largest float below the width, since a float distribution may
        // round up to its limit. The point then still lies inside the screen.
        std::uniform_real_distribution<float> xs(0.0f, std::nextafter(width, 0.0f));
        std::uniform_real_distribution<float> ys(0.0f, std::nextafter(height, 0.0f));
        // A point outside every "avoid" rectangle; none after many draws (they cover the
        // screen) refuses the request rather than tapping where the caller said not to.
        auto pick = [&] {
            for (int attempt = 0; attempt <= 1000; ++attempt) {
                // Braces evaluate their elements from left to right, so x always takes its random
                // number before y. Function-style parentheses would leave that order open and
                // could change the points a seed produces.
                const Vec2 p{xs(random), ys(random)};
                if (std::none_of(avoid.begin(), avoid.end(),
                                 [&](const Rect& r) { return r.Contains(p); }))
                    return p;
            }
            throw CommandError("the 'avoid' objects leave no point of the screen to tap");
        };
        // Drawn first, scheduled after: a refused request schedules nothing.
        std::vector<std::pair<int, Vec2>> points;
        // Carries the fraction of a tap over to the next frame. With a delta of 0.25 and 6 taps
        // per second it grows by 1.5 each frame: frame 0 gets 1 tap and keeps 0.5, frame 1 reaches
        // 2.0 and gets 2.
        double owed = 0;
        for (int f = 0; f < frames; ++f) {
            owed += perSecond * settings.frameDelta;
            for (; owed >= 1.0; owed -= 1.0) points.emplace_back(f, pick());
        }
        const long long f0 = GestureStart();
        for (const auto& [f, p] : points) {
            // Each press is followed by its own release before the next point, so several taps in
            // one frame remain separate taps and the pointer ends up released.
            Schedule(f0 + f, Event(PointerEvent::Type::Down, p, 0));
            Schedule(f0 + f, Event(PointerEvent::Type::Up, p, 0));
        }
        const auto taps = static_cast<long long>(points.size());
        OrderedJson fields = OrderedJson::object();
        fields["taps"] = taps;
        // The end is the last frame of the storm's length even if no tap falls in it. For 0 frames
        // the max keeps the end from lying before the start.
        return GestureAnswer(request, args, std::move(fields), f0, f0 + std::max(frames - 1, 0));
    }

    // Leaves the pointer pressed over any number of later requests. Until a "release" is sent,
    // RequireUp turns down tap, press, drag and storm, while "move" stays allowed.
    std::optional<OrderedJson> CmdPress(const Request& request, const Args& args) {
        RequireUp("press");
        Resolved at = Resolve(ParsePointerTarget(request.args));
        long long f0 = GestureStart();
        Schedule(f0, Event(PointerEvent::Type::Down, at.point, Button(args)));
        OrderedJson fields = OrderedJson::object();
        fields["at"] = PointJson(at.point);
        at.AddTo(fields);
        fields["hits"] = HitAt(at.point);
        return GestureAnswer(request, args, std::move(fields), f0, f0);
    }

    std::optional<OrderedJson> CmdRelease(const Request& request, const Args& args) {
        if (!pointerDown) throw CommandError("release: the pointer is not pressed");
        // Without a target the release happens where the pointer was last scheduled to be. Any of
        // the four target arguments replaces that point.
        Resolved at{pointer, {}, {}};
        if (args.Has("object") || args.Has("x") || args.Has("y") || args.Has("index"))
            at = Resolve(ParsePointerTarget(request.args));
        Vec2 point = at.point;
        long long f0 = GestureStart();
        Vec2 last = pointer;
        int button = pointerButton;
        // A release somewhere else first moves there in the same frame, still pressed, so the
        // engine sees the pointer arrive before it goes up.
        if (!(point == last)) Schedule(f0, Event(PointerEvent::Type::Move, point, button));
        // Uses the button of the press and not an argument, so the release always belongs to the
        // press it ends.
        Schedule(f0, Event(PointerEvent::Type::Up, point, button));
        OrderedJson fields = OrderedJson::object();
        fields["at"] = PointJson(point);
        at.AddTo(fields);
        return GestureAnswer(request, args, std::move(fields), f0, f0);
    }

    // Moves from the current pointer position to `to` over `frames` frames starting at `f0`;
    // returns the last frame.
    long long ScheduleMoves(Vec2 to, long long frames, long long f0) {
        // Saved before the loop because Event overwrites pointer with each step; reading it inside
        // would make every step start from the previous one and bend the spacing.
        Vec2 from = pointer;
        int button = pointerButton;
        for (long long i = 1; i <= frames; ++i) {
            // Starts at 1, since the pointer is already at the start point, and ends at exactly 1.
            // Over 4 frames the steps are at 0.25, 0.5, 0.75 and 1. The callers make sure that
            // frames is at least 1.
            float t = static_cast<float>(i) / static_cast<float>(frames);
            Vec2 p{Lerp(from.x, to.x, t), Lerp(from.y, to.y, t)};
            Schedule(f0 + i - 1, Event(PointerEvent::Type::Move, p, button));
        }
        return f0 + frames - 1;
    }

    // Works with the pointer up or down: after a "press" it drags, otherwise it hovers. The
    // "pressed" member of the answer says which of the two it was.
    std::optional<OrderedJson> CmdMove(const Request& request, const Args& args) {
        Resolved at = Resolve(ParsePointerTarget(request.args));
        long long frames = args.Int("frames", 1, 1, 1000000);
        long long f0 = GestureStart();
        long long last = ScheduleMoves(at.point, frames, f0);
        OrderedJson fields = OrderedJson::object();
        fields["at"] = PointJson(at.point);
        at.AddTo(fields);
        fields["pressed"] = pointerDown;
        return GestureAnswer(request, args, std::move(fields), f0, last);
    }

    std::optional<OrderedJson> CmdDrag(const Request& request, const Args& args) {
        RequireUp("drag");
        std::optional<nlohmann::json> fromArg = args.Object("from");
        std::optional<nlohmann::json> toArg = args.Object("to");
        if (!fromArg)
            throw CommandError("missing argument 'from' ({\"object\":...} or {\"x\":..,\"y\":..})");
        if (!toArg)
            throw CommandError("missing argument 'to' ({\"object\":...} or {\"x\":..,\"y\":..})");
        // Both ends are resolved before the first Schedule, so a bad target leaves no
        // half-finished drag behind.
        Resolved from = Resolve(ParsePointerTarget(*fromArg));
        Resolved to = Resolve(ParsePointerTarget(*toArg));
        long long frames = args.Int("frames", 10, 1, 1000000);
        int button = Button(args);
        OrderedJson fields = OrderedJson::object();
        fields["from"] = PointJson(from.point);
        fields["to"] = PointJson(to.point);
        fields["hits"] = HitAt(from.point);
        long long f0 = GestureStart();
        // The press must be scheduled before ScheduleMoves is called, because the moves start from
        // the pointer position and button it leaves. With f0 at 20 and 10 frames, the press is in
        // frame 20, the moves in 21 to 30 and the release in 31.
        Schedule(f0, Event(PointerEvent::Type::Down, from.point, button));
        long long last = ScheduleMoves(to.point, frames, f0 + 1);
        Schedule(last + 1, Event(PointerEvent::Type::Up, to.point, button));
        return GestureAnswer(request, args, std::move(fields), f0, last + 1);
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] Commands: frames and time

    static bool Evaluate(const Condition& c) {
        // Things that don't exist yet make a condition false and raise no error, so a caller can
        // wait for an object or field that appears later.
        switch (c.kind) {
            case Condition::Kind::Active:
                if (c.index) {
                    SceneObject* o = ObjectOrNull(c.subject, c.index);
                    return o && o->activeInHierarchy();
                }
                return SceneObject::FindActive(c.subject) != nullptr;
            case Condition::Kind::Inactive:
                // With an index the object has to exist and be inactive. Without one the test is
                // only that no active object has the name, so an object that is missing altogether
                // counts as inactive too.
                if (c.index) {
                    SceneObject* o = ObjectOrNull(c.subject, c.index);
                    return o && !o->activeInHierarchy();
                }
                return SceneObject::FindActive(c.subject) == nullptr;
            case Condition::Kind::Exists:
                return ObjectOrNull(c.subject, c.index) != nullptr;
            case Condition::Kind::Absent:
                return FindObject(c.subject) == nullptr;
            case Condition::Kind::SceneLoaded:
                return SceneManager::GetSceneByName(c.subject) != nullptr;
            case Condition::Kind::SceneUnloaded:
                return SceneManager::GetSceneByName(c.subject) == nullptr;
            case Condition::Kind::FieldEquals: {
                SceneObject* object = ObjectOrNull(c.subject, c.index);
                if (!object) return false;
                nlohmann::json value;
                if (c.component == "Transform") {
                    nlohmann::json all = TransformFields(*object);
                    if (!all.contains(c.field)) return false;
                    value = all[c.field];
                } else {
                    Component* component = FindComponent(*object, c.component);
                    if (!component || !FieldRegistry::Read(*component, c.field, value))
                        return false;
                }
                return NearlyEqual(value, c.value);
            }
        }
        return false;
    }

    // An absent "until" gives no condition. A present one is parsed before the command starts to
    // wait, so a malformed condition is not discovered frames later.
    std::optional<Condition> Until(const Args& args) {
        if (!args.Has("until")) return std::nullopt;
        return ParseCondition(args.Raw("until"));
    }

    std::optional<OrderedJson> CmdStep(const Request& request, const Args& args) {
        Pending p;
        p.id = request.id;
        p.until = Until(args);
        // With a condition the default is a limit of 600 frames, so a wait that never comes true
        // still ends, with "met" false. Without one the default is a single frame.
        p.framesLeft = args.Int("frames", p.until ? 600 : 1, 0, 100000000);
        return StartPending(std::move(p));
    }

    std::optional<OrderedJson> CmdRun(const Request& request, const Args& args) {
        if (!args.Has("seconds")) throw CommandError("missing argument 'seconds'");
        double seconds = args.Number("seconds", 0, 0, 1.0e6);
        Pending p;
        p.id = request.id;
        p.until = Until(args);
        if (settings.manualClock) {
            // Rounded so that 1 s at 1/60 s is exactly 60 frames, as the engine's RunFor does.
            p.framesLeft = static_cast<long long>(seconds / settings.frameDelta + 0.5);
        } else {
            p.kind = Pending::Kind::RealSeconds;
            // A deadline on the unscaled clock, so slow motion or a time scale of 0 doesn't
            // stretch the wait. The frames that pass until then are counted but not limited.
            p.untilRealTime = Time::unscaledTime() + seconds;
            if (seconds <= 0) {
                p.kind = Pending::Kind::Frames;
                p.framesLeft = 0;
            }
        }
        return StartPending(std::move(p));
    }

    static OrderedJson ClockFields() {
        OrderedJson fields = OrderedJson::object();
        fields["utc"] = FormatUtcText(WallClock::UtcNow());
        fields["local"] = WallClock::Now().ToString();
        fields["utcOffset"] = WallClock::UtcOffsetSeconds();
        fields["manual"] = WallClock::isManual();
        return fields;
    }

    // Simulation time, audio time and wall clock stand side by side in one answer. The wall clock
    // members come from ClockFields, the same ones that "clock" returns.
    std::optional<OrderedJson> CmdTime(const Request&, const Args&) {
        OrderedJson fields = OrderedJson::object();
        fields["frame"] = Time::frameCount();
        fields["time"] = Time::time();
        fields["deltaTime"] = Time::deltaTime();
        fields["unscaledTime"] = Time::unscaledTime();
        fields["unscaledDeltaTime"] = Time::unscaledDeltaTime();
        fields["realtimeSinceStartup"] = Time::realtimeSinceStartup();
        fields["timeScale"] = Time::timeScale();
        fields["dspTime"] = Audio::dspTime();
        OrderedJson clock = ClockFields();
        for (auto it = clock.begin(); it != clock.end(); ++it) fields[it.key()] = it.value();
        return fields;
    }

    std::optional<OrderedJson> CmdClock(const Request&, const Args& args) {
        std::optional<std::string> utc = args.String("utc");
        std::optional<double> advance = args.OptionalNumber("advance", -1.0e10, 1.0e10);
        constexpr long long kMaxOffset = 18 * 3600;
        // The offset is in seconds and limited to 18 hours either way, that is -64800 to 64800.
        std::optional<long long> offset = args.OptionalInt("offset", -kMaxOffset, kMaxOffset);
        if (!utc && !advance && !offset) throw CommandError("give 'utc', 'advance' or 'offset'");
        // All arguments are read and checked before the first change to the clock, so a refused
        // request leaves it as it was.
        std::optional<DateTime> at;
        if (utc) {
            at = ParseUtcText(*utc);
            if (!at) throw CommandError("'utc' must look like 2024-05-01T09:30:00Z");
        }
        if (advance && !utc && !WallClock::isManual())
            throw CommandError(
                "the wall clock follows the system; set it with 'utc' before advancing it");
        // The order matters when several are given: the time is set first, then advanced from
        // there. That is also why "advance" together with "utc" is allowed while the clock still
        // follows the system.
        if (at) WallClock::Set(*at);
        if (advance) WallClock::Advance(*advance);
        if (offset) WallClock::SetUtcOffset(*offset);
        OrderedJson fields = ClockFields();
        Trace::Emit("clock.set", {{"utc", fields["utc"].get<std::string>()},
                                  {"utcOffset", WallClock::UtcOffsetSeconds()}});
        return fields;
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] Commands: the rest

    std::optional<OrderedJson> CmdInfo(const Request&, const Args&) {
        // The app's own members are the base and the members below are written over them, so an
        // entry named "screen" or "frame" in settings.info would not survive. Anything but an
        // object counts as empty.
        OrderedJson fields =
            OrderedJson::parse(settings.info.is_object() ? settings.info.dump() : "{}");
        OrderedJson screen = OrderedJson::object();
        screen["width"] = Screen::width();
        screen["height"] = Screen::height();
        Rect safe = Screen::safeArea();
        screen["safeArea"] = OrderedJson::parse(ToJsonValue(safe).dump());
        screen["dpi"] = Screen::dpi();
        fields["screen"] = std::move(screen);
        fields["platform"] = std::string(ToString(Application::platform()));
        fields["systemLanguage"] = std::string(ToString(Application::systemLanguage()));
        fields["version"] = Application::version();
        fields["manualClock"] = settings.manualClock;
        fields["frameDelta"] = settings.frameDelta;
        fields["frame"] = Time::frameCount();
        return fields;
    }

    // Lists only the names of the root objects; "hierarchy" gives the trees below them. The
    // persistent scene has no entry in "scenes" and its roots are sent separately.
    std::optional<OrderedJson> CmdScenes(const Request&, const Args&) {
        OrderedJson list = OrderedJson::array();
        Scene* active = SceneManager::activeScene();
        for (std::size_t i = 0; i < SceneManager::sceneCount(); ++i) {
            Scene* scene = SceneManager::GetSceneAt(i);
            if (!scene) continue;
            OrderedJson entry = OrderedJson::object();
            entry["name"] = scene->name();
            entry["active"] = scene == active;
            OrderedJson roots = OrderedJson::array();
            for (SceneObject* root : scene->GetRootObjects())
                if (!root->isDying()) roots.push_back(root->name());
            entry["roots"] = std::move(roots);
            list.push_back(std::move(entry));
        }
        OrderedJson persistent = OrderedJson::array();
        for (SceneObject* root : SceneManager::persistentScene().GetRootObjects())
            if (!root->isDying()) persistent.push_back(root->name());
        OrderedJson fields = OrderedJson::object();
        fields["scenes"] = std::move(list);
        fields["persistent"] = std::move(persistent);
        return fields;
    }

    std::optional<OrderedJson> CmdScreenshot(const Request&, const Args& args) {
        std::string path = args.RequireString("path");
        if (path.empty()) throw CommandError("argument 'path' must not be empty");
        if (!settings.screenshot) throw CommandError("screenshots are not available in this run");
        // Called while the command is handled, so the picture is taken without another frame
        // running. Any text that comes back counts as a failure, and the trace entry is written
        // only on success.
        std::string error = settings.screenshot(path);
        if (!error.empty()) throw CommandError("screenshot failed: " + error);
        Trace::Emit("screenshot", {{"path", path}});
        OrderedJson fields = OrderedJson::object();
        fields["path"] = path;
        fields["width"] = Screen::width();
        fields["height"] = Screen::height();
        fields["frame"] = Time::frameCount();
        return fields;
    }

    std::optional<OrderedJson> CmdPause(const Request&, const Args& args) {
        // Checked separately because Bool would fall back to false, and a request that forgot the
        // argument would resume the app.
        if (!args.Has("paused")) throw CommandError("missing argument 'paused' (true or false)");
        return SetPaused(args.Bool("paused", false));
    }
    // The app sent to the background and brought back: the same as pause true / false.
    std::optional<OrderedJson> CmdBackground(const Request&, const Args&) {
        return SetPaused(true);
    }
    std::optional<OrderedJson> CmdForeground(const Request&, const Args&) {
        return SetPaused(false);
    }

    static OrderedJson SetPaused(bool paused) {
        // Read before the call, since afterwards the old state is gone. Setting the same state
        // twice answers "changed" false and leaves no trace entry.
        bool changed = Engine::current().paused() != paused;
        Engine::current().SetPaused(paused);
        if (changed) Trace::Emit("app.pause", {{"paused", paused}});
        OrderedJson fields = OrderedJson::object();
        fields["paused"] = paused;
        fields["changed"] = changed;
        return fields;
    }

    std::optional<OrderedJson> CmdPref(const Request&, const Args& args) {
        std::string key = args.RequireString("key");
        OrderedJson fields = OrderedJson::object();
        fields["key"] = key;
        fields["exists"] = Prefs::HasKey(key);
        // A missing key is a normal answer with "exists" false and neither type nor value.
        if (!Prefs::HasKey(key)) return fields;
        // A Get of another type gives the fallback, so two different fallbacks tell the type.
        if (Prefs::GetInt(key, INT_MIN) == Prefs::GetInt(key, INT_MAX)) {
            // A stored 5 comes back as 5 for both fallbacks, while another type returns INT_MIN
            // once and INT_MAX once and fails the comparison.
            fields["type"] = "int";
            fields["value"] = Prefs::GetInt(key);
        } else if (float f = Prefs::GetFloat(key, -1.0f);
                   f == Prefs::GetFloat(key, 1.0f) || std::isnan(f)) {
            fields["type"] = "float";
            // A stored NaN is unequal even to itself, so the condition above asks for it
            // explicitly; neither fallback is NaN, so it can only be the stored value. JSON has no
            // form for NaN or infinity, hence null.
            fields["value"] = std::isfinite(f) ? OrderedJson(f) : OrderedJson(nullptr);
        } else {
            fields["type"] = "string";
            fields["value"] = Prefs::GetString(key);
        }
        return fields;
    }

    // The system's back key, pressed once; the game reacts on the next frame.
    std::optional<OrderedJson> CmdBack(const Request&, const Args&) {
        BackKey::Push();
        Trace::Emit("input.back", {});
        OrderedJson fields = OrderedJson::object();
        fields["frame"] = Time::frameCount();
        return fields;
    }

    // Changes nothing in the engine; it puts a label into the trace so that a reader can tell
    // which part of a script the lines around it belong to.
    std::optional<OrderedJson> CmdMark(const Request&, const Args& args) {
        std::string label = args.RequireString("label");
        Trace::Emit("mark", {{"label", label}});
        OrderedJson fields = OrderedJson::object();
        fields["label"] = label;
        fields["frame"] = Time::frameCount();
        return fields;
    }

    std::optional<OrderedJson> CmdQuit(const Request& request, const Args&) {
        // Sets pending directly and not through StartPending, as there is no count or condition to
        // test. The driver stays busy until the app calls OnRunEnded, which sends the answer.
        quit = true;
        Engine::current().Quit();
        Pending p;
        p.kind = Pending::Kind::Quit;
        p.id = request.id;
        pending = std::move(p);
        return std::nullopt;
    }
};

// ---------------------------------------------------------------------------------------------

Driver::Driver(Settings settings, Output output) : impl_(std::make_shared<Impl>()) {
    // Settings and output are in place before any line can be handled, since both hooks and
    // HandleLine work only through this Impl.
    impl_->settings = std::move(settings);
    impl_->output = std::move(output);
    ExposeEngineFields();
}

// Releases the driver's own reference to Impl. Hooks added by Attach stay registered with the
// engine, but their weak references then find nothing and they return.
Driver::~Driver() = default;

// Carries the line out at once, ahead of anything waiting in the posted queue. While the driver is
// busy the line is answered with an error and not kept for later.
void Driver::HandleLine(std::string_view line) {
    impl_->Handle(line);
}

// Only stores the line; even a malformed one is answered later, from the input phase on the main
// thread.
void Driver::Post(std::string line) {
    std::lock_guard lock(impl_->postMutex);
    impl_->posted.push_back(std::move(line));
}

bool Driver::busy() const {
    return impl_->pending.has_value();
}
bool Driver::quitRequested() const {
    return impl_->quit;
}

void Driver::EndOfInput() {
    impl_->EndInput();
}

void Driver::PostEndOfInput() {
    std::lock_guard lock(impl_->postMutex);
    impl_->postedEnd = true;
}

void Driver::OnFrameStart() {
    impl_->FrameStart();
}
void Driver::OnFrameEnd() {
    impl_->FrameEnd();
}

void Driver::Attach(Engine& engine) {
    // The hooks must not hold a strong reference, or the engine would keep Impl alive after the
    // driver is gone. The lock inside each hook keeps it alive just for the length of that call.
    std::weak_ptr<Impl> weak = impl_;
    engine.AddPhaseHook(FramePhase::Input, [weak] {
        if (auto impl = weak.lock()) impl->FrameStart();
    });
    engine.AddPhaseHook(FramePhase::Draw, [weak] {
        if (auto impl = weak.lock()) impl->FrameEnd();
    });
}

void Driver::OnRunEnded(std::string_view reason) {
    impl_->RunEnded(reason);
}

}  // namespace engine::automation
