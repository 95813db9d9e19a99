// The live page of a share link: reads the group from the service's stream and keeps the map
// and the trip table current until the link ends. It sends nothing; the token in the page's
// address is all the service is given.
(function () {
  'use strict';

  var TRAIL_MS = 10 * 60 * 1000;
  var body = document.body;
  var el = function (id) { return document.getElementById(id); };

  var map = null;
  var members = {};      // by the page's member number
  var waypoints = [];
  var staleAfter = 60;   // seconds
  var fitted = false;
  var ended = false;
  var retryMs = 1000;
  var socket = null;

  function ageText(seconds) {
    if (seconds < 60) return Math.max(0, Math.round(seconds)) + ' s ago';
    if (seconds < 3600) return Math.floor(seconds / 60) + ' min ago';
    return Math.floor(seconds / 3600) + ' h ago';
  }

  function distanceText(metres) {
    if (typeof metres !== 'number') return '';
    return metres < 1000 ? Math.round(metres) + ' m' : (metres / 1000).toFixed(1) + ' km';
  }

  function timeText(ms) {
    return new Date(ms).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  }

  function escapeText(text) {
    var span = document.createElement('span');
    span.textContent = text;
    return span.innerHTML;
  }

  function ensureMap() {
    if (map) return;
    map = L.map('map', { zoomControl: true, tap: true });
    var tiles = body.dataset.tiles;
    if (tiles) {
      L.tileLayer(tiles, { maxZoom: 19, attribution: escapeText(body.dataset.attribution || '') }).addTo(map);
    }
    map.setView([0, 0], 2);
  }

  function pinIcon(member) {
    var root = document.createElement('div');
    root.className = 'member-pin';
    var dot = document.createElement('span');
    dot.className = 'dot';
    var tag = document.createElement('span');
    tag.className = 'tag';
    root.appendChild(dot);
    root.appendChild(tag);
    member.element = root;
    member.tag = tag;
    return L.divIcon({ className: '', html: root, iconSize: null, iconAnchor: [9, 9] });
  }

  function place(k, entry) {
    var m = members[k];
    if (!m) return;
    var seenAt = Date.now() - entry.ago * 1000;
    if (m.seenAt && seenAt < m.seenAt - 999) return;  // older than what is shown
    m.seenAt = seenAt;
    m.trip = entry.trip || {};
    m.etaAt = typeof m.trip.etaIn === 'number' ? Date.now() + m.trip.etaIn * 1000 : null;
    var at = [entry.lat, entry.lng];
    if (!m.marker) {
      m.marker = L.marker(at, { icon: pinIcon(m), keyboard: false, title: m.name }).addTo(map);
    } else {
      m.marker.setLatLng(at);
    }
    m.element.dataset.lat = entry.lat;
    m.element.dataset.lng = entry.lng;
    m.trail.push([entry.lat, entry.lng, seenAt]);
    while (m.trail.length && m.trail[0][2] < Date.now() - TRAIL_MS) m.trail.shift();
    drawTrail(m);
  }

  function drawTrail(m) {
    var points = m.trail.map(function (p) { return [p[0], p[1]]; });
    if (points.length < 2) {
      if (m.line) { m.line.remove(); m.line = null; }
      return;
    }
    if (!m.line) {
      m.line = L.polyline(points, { color: '#1f8a4c', weight: 4, opacity: 0.75, interactive: false }).addTo(map);
    } else {
      m.line.setLatLngs(points);
    }
  }

  function clearMap() {
    Object.keys(members).forEach(function (k) {
      var m = members[k];
      if (m.marker) m.marker.remove();
      if (m.line) m.line.remove();
    });
    waypoints.forEach(function (w) { w.remove(); });
    members = {};
    waypoints = [];
  }

  function showSnapshot(frame) {
    ensureMap();
    clearMap();
    el('title').textContent = frame.description || 'Kelpa';
    document.title = (frame.description ? frame.description + ' · ' : '') + 'Kelpa live map';
    staleAfter = frame.staleAfter || 60;
    var endsAt = Date.now() + (frame.endsIn || 0) * 1000;
    el('status').textContent = 'Live until ' + timeText(endsAt);
    el('live').hidden = false;
    el('expired').hidden = true;
    map.invalidateSize();

    var now = Date.now();
    (frame.members || []).concat(frame.waiting || []).forEach(function (e) {
      members[e.k] = { name: e.name, trail: [], seenAt: 0, trip: {} };
    });
    (frame.trails || []).forEach(function (t) {
      var m = members[t.k];
      if (!m) return;
      // Spread over the last minutes: the service sends them in order, without times.
      m.trail = t.points.map(function (p, i) { return [p[0], p[1], now - (t.points.length - i)]; });
    });
    (frame.members || []).forEach(function (e) { place(e.k, e); });
    Object.keys(members).forEach(function (k) { drawTrail(members[k]); });

    (frame.waypoints || []).forEach(function (w) {
      var icon = L.divIcon({ className: 'waypoint-pin', html: String(w.number), iconSize: [24, 24], iconAnchor: [12, 12] });
      waypoints.push(L.marker([w.lat, w.lng], { icon: icon, keyboard: false, title: 'Waypoint ' + w.number }).addTo(map));
    });

    if (!fitted) {
      fitted = true;
      var pins = (frame.members || []).map(function (e) { return [e.lat, e.lng]; });
      if (!pins.length) pins = (frame.waypoints || []).map(function (w) { return [w.lat, w.lng]; });
      if (pins.length === 1) map.setView(pins[0], 15);
      else if (pins.length > 1) map.fitBounds(pins, { padding: [40, 40], maxZoom: 16 });
    }
    refresh();
  }

  function showPositions(frame) {
    if (!map) return;
    (frame.members || []).forEach(function (e) { place(e.k, e); });
    refresh();
  }

  // Ages, fading and the table, from what is held.
  function refresh() {
    var now = Date.now();
    var rows = [];
    var waiting = [];
    Object.keys(members).forEach(function (k) {
      var m = members[k];
      if (!m.marker) { waiting.push(m.name); return; }
      var age = (now - m.seenAt) / 1000;
      var stale = age > staleAfter;
      m.element.classList.toggle('stale', stale);
      m.tag.textContent = stale ? m.name + ' · ' + ageText(age) : m.name;
      rows.push({ m: m, age: age, stale: stale });
    });
    var waitingText = el('waiting');
    waitingText.hidden = !waiting.length;
    waitingText.textContent = waiting.length ? 'No position yet: ' + waiting.join(', ') : '';

    var tbody = el('trip').tBodies[0];
    tbody.textContent = '';
    rows.sort(function (a, b) { return a.m.name.localeCompare(b.m.name); });
    rows.forEach(function (r) {
      var trip = r.m.trip || {};
      var next = typeof trip.at === 'number' ? 'At waypoint ' + trip.at
        : typeof trip.next === 'number' ? 'Waypoint ' + trip.next
        : (trip.reached ? 'All reached' : '');
      var arrives = r.m.etaAt ? (r.m.etaAt - now < 60000 ? 'now' : 'in ' + Math.round((r.m.etaAt - now) / 60000) + ' min') : '';
      var tr = document.createElement('tr');
      if (r.stale) tr.className = 'stale';
      [r.m.name, next, typeof trip.at === 'number' ? '' : distanceText(trip.distance), arrives, ageText(r.age)]
        .forEach(function (text) {
          var td = document.createElement('td');
          td.textContent = text;
          tr.appendChild(td);
        });
      tbody.appendChild(tr);
    });
  }

  function showExpired() {
    ended = true;
    clearMap();
    el('live').hidden = true;
    el('expired').hidden = false;
    el('status').textContent = 'This link has expired';
    el('title').textContent = 'Kelpa';
    document.title = 'Kelpa: link expired';
    if (socket) socket.close();
  }

  function connect() {
    var scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(scheme + '//' + location.host + location.pathname.replace(/\/+$/, '') + '/live');
    socket.onopen = function () { retryMs = 1000; };
    socket.onmessage = function (event) {
      var frame;
      try { frame = JSON.parse(event.data); } catch (e) { return; }
      if (frame.type === 'snapshot') showSnapshot(frame);
      else if (frame.type === 'positions') showPositions(frame);
      else if (frame.type === 'expired') showExpired();
    };
    socket.onclose = function () {
      if (ended) return;
      el('status').textContent = 'Connection lost, trying again…';
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 30000);
    };
  }

  setInterval(function () { if (!ended && map) refresh(); }, 5000);
  connect();
})();
