<div className="card">
  <p className="title">Hi</p>
  <div className="bar"></div>
</div>
